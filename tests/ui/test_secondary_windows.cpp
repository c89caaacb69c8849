// The main window's unloading takes its three secondary windows with it, shown or not,
// and the about window does not bring the closing main window back.
#include <QtTest>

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
};

QTEST_MAIN(TestSecondaryWindows)
#include "test_secondary_windows.moc"
