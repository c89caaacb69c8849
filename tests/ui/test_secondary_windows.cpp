// The main window's unloading takes its three secondary windows with it, shown or not,
// and the about window does not bring the closing main window back; each window's title is
// exactly its caption (what the X server shows is checked on the real program by
// test_real_window).
#include <QtTest>

#include "gui/console_window.h"
#include "ui/about_window.h"
#include "ui/file_list_viewer.h"
#include "ui/progress_window.h"
#include "ui/secondary_windows.h"

using namespace brimlet::ui;

class TestSecondaryWindows : public QObject {
    Q_OBJECT

private slots:
    void unloadedWithTheMainWindow() {
        QWidget main;
        main.show();
        QPointer<AboutWindow> about = new AboutWindow(&main);
        QPointer<FileListViewer> viewer = new FileListViewer(&main);
        QPointer<ProgressWindow> progress = new ProgressWindow(&main);
        about->show();
        progress->show();
        main.hide();  // the main window is closing

        UnloadSecondaryWindows(&main);
        QVERIFY(!about->isVisible());
        QVERIFY(!progress->isVisible());
        QVERIFY(!main.isVisible());
        QCOMPARE(AboutWindow::Loaded(&main), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about.isNull());
        QVERIFY(viewer.isNull());
        QVERIFY(progress.isNull());

        UnloadSecondaryWindows(&main);  // none loaded: harmless
    }

    void titlesAreTheCaptions_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("progress") << "progress"
                                  << "Brimlet...";
        QTest::newRow("about") << "about"
                               << " About...";
        QTest::newRow("viewer") << "viewer"
                                << "Brimlet";
        QTest::newRow("console") << "console"
                                 << "C:\\LISTS\\brimrun.bat";
    }
    void titlesAreTheCaptions() {
        QFETCH(QString, window);
        QFETCH(QString, title);
        QWidget main;
        main.show();
        QWidget* shown = nullptr;
        if (window == "progress")
            shown = new ProgressWindow(&main);
        else if (window == "about")
            shown = new AboutWindow(&main);
        else if (window == "viewer")
            shown = new FileListViewer(&main);
        else
            shown = new brimlet::platform::ConsoleWindow(title, &main);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(shown->windowHandle()->title(), title);
        QCOMPARE(shown->windowTitle(), title);
    }

    // A console's command line of a cabinet's every name is megabytes long: the title keeps
    // its first 1,021 characters and "...", never half of a character.
    void longCommandLineTitles_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("title");
        const QString head = "C:\\DISKS\\EXTRACT /E /L C:\\OUT C:\\DISKS\\SET_01.CAB";
        const QString names = QString("dir\\name.txt ").repeated(200000);
        const QString full = (head + ' ' + names).left(1024);
        QTest::newRow("as long as a title may be") << full << full;
        QTest::newRow("megabytes") << head + ' ' + names << full.left(1021) + "...";
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString split = QString(1020, u'x') + emoji + "tail";
        QTest::newRow("a character across the cut") << split << QString(1020, u'x') + "...";
    }
    void longCommandLineTitles() {
        QFETCH(QString, commandLine);
        QFETCH(QString, title);
        QWidget main;
        brimlet::platform::ConsoleWindow console(commandLine, &main);
        QCOMPARE(console.windowTitle(), title);
    }
};

QTEST_MAIN(TestSecondaryWindows)
#include "test_secondary_windows.moc"
