// The main window's life: settings restored at load and written at unload, the size and the
// caption kept, F1, and the window's behaviour: the file-type switch, the choosers and the
// directory view.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "catalogue/list_file_reader.h"
#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "helpers/title_text.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/about_window.h"
#include "ui/file_list_viewer.h"
#include "ui/main_window.h"
#include "ui/modal_answer.h"

using namespace brimlet;
namespace fs = std::filesystem;

// Receives the folders the desktop's file manager is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Grows across the clicks of a test and is never cleared, so a later click that opens nothing
    // is seen as an unchanged size.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler, so it has to stay a
    // slot that takes one QUrl; a rename would still compile and fail only at run time.
    void open(const QUrl& url) { opened << url; }
};

// init() gives each test a fresh drive C and configuration folder. The test may then write a
// settings file, calls start() to load the window from it, and calls stop() before it reads what
// the unload wrote.
class TestMainWindowLife : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    // Host paths. config_ lies inside the folder that stands for drive C, which is why the program
    // shows it as C:\.config\brimlet.
    fs::path c_, config_;

    // Declared after drive_, so that it is destroyed before it: the window must go while its
    // folders still exist.
    std::unique_ptr<testsupport::MainWindowSetup> app_;
    // This and ctl_ are borrowed from app_. They are set by start() and must not be used after
    // stop(), which destroys what they point to.
    ui::MainWindow* w_ = nullptr;
    app::MainController* ctl_ = nullptr;

    QString ini() const {
        return QString::fromStdString((config_ / "brimlet" / "BRIMLET.INI").string());
    }

    // Call it before start(), which loads the settings. The file is opened without text mode, so
    // the CR LF pairs arrive as given, and it is closed on return.
    void writeIni(const QByteArray& text) {
        fs::create_directories(config_ / "brimlet");
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A file that cannot be opened reads as empty, so a missing settings file shows up as a failed
    // comparison in the calling test.
    QByteArray readIni() {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The environment, the drive map and any settings file must be in place by now. A failing
    // QVERIFY in here leaves only this helper, not the test that called it.
    void start() {
        app_ = std::make_unique<testsupport::MainWindowSetup>(
            testsupport::MainWindowSetup::Load::WithSettings);
        w_ = &app_->window();
        ctl_ = &app_->controller();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
    }

    // Closing comes first because the settings are written by the close, which needs the window
    // and its controller alive.
    void stop() {
        w_->close();
        app_.reset();
    }

    QString dos(const char* sub) const { return QString("C:\\") + sub; }

private slots:
    void initTestCase() {
        helpers::Process().AppTitle = helpers::UnscrambleText(helpers::ScrambledAppTitle());
    }

    void init() {
        drive_ = std::make_unique<testsupport::TempDriveC>();
        c_ = drive_->c();
        config_ = c_ / ".config";
        fs::create_directories(c_ / "cabs");
        fs::create_directories(c_ / "lists");
        fs::create_directories(c_ / "out");
        fs::create_directories(c_ / "empty");
        // The names on disk mix cases on purpose: tests ask for C:\CABS and expect C:\cabs back,
        // and one.CCF has to match the pattern *.ccf.
        std::ofstream(c_ / "cabs" / "SET_01.CAB") << "x";
        std::ofstream(c_ / "lists" / "set.caf") << "00000 C:\\CABS\\SET_01.CAB\r\n";
        std::ofstream(c_ / "lists" / "one.CCF") << "00000 C:\\CABS\\SET_01.CAB\r\n";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
        // D: is in the drive map but its folder does not exist, which gives the tests a drive that
        // can be chosen and not opened.
        drive_->setMoreDrives("D=" + (c_ / "no-such-root").string());
    }
    // Also runs after a failed test that never reached stop(), so the window is destroyed here
    // before the drive; after stop() the first reset does nothing.
    void cleanup() {
        app_.reset();
        drive_.reset();
    }

    void firstRunDefaultsAndTheWrittenFile() {
        start();
        QVERIFY(!w_->temporaryCheck->isChecked());
        QVERIFY(!w_->extractionConsoleCheck->isChecked());
        QVERIFY(!w_->listingConsoleCheck->isChecked());
        QCOMPARE(ctl_->selection->SelectMode(), 1);
        QCOMPARE(w_->fileType->currentText(), QString("Cabinet File"));
        QCOMPARE(w_->cabDir->path(), QString("C:\\"));
        QCOMPARE(w_->fileChooser->path(), QString("C:\\"));
        QCOMPARE(w_->listDir->path(), QString("C:\\.config\\brimlet"));
        QCOMPARE(w_->extractDir->path(), QString("C:\\.config\\brimlet"));
        QCOMPARE(w_->windowTitle(), helpers::Process().AppTitle);
        stop();
        // The whole file is compared, so the order of sections and keys, the blank line between
        // them and the CR LF endings are all fixed by this test.
        QCOMPARE(readIni(), QByteArray("[Paths]\r\n"
                                       "CABFiles=C:\\\r\n"
                                       "CABListFiles=C:\\.config\\brimlet\r\n"
                                       "ExtractTo=C:\\.config\\brimlet\r\n"
                                       "\r\n"
                                       "[Settings]\r\n"
                                       "FileType=0\r\n"
                                       "Temporary=0\r\n"
                                       "ShowDOS=0\r\n"
                                       "ShowDOSCab=0\r\n"
                                       "SelectMode=1\r\n"));
    }

    void savedSettingsComeBack() {
        // The sections come in the opposite order to the one the program writes, and c:\CABS
        // differs in case from the folder on disk, so neither order nor case may matter when
        // loading.
        writeIni(
            "[Settings]\r\nTemporary=1\r\nShowDOS=1\r\nShowDOSCab=1\r\nSelectMode=2\r\n"
            "FileType=1\r\n[Paths]\r\nCABFiles=c:\\CABS\r\nCABListFiles=C:\\LISTS\r\n"
            "ExtractTo=C:\\gone\r\n; a comment\r\n");
        start();
        QVERIFY(w_->temporaryCheck->isChecked());
        QVERIFY(w_->extractionConsoleCheck->isChecked());
        QVERIFY(w_->listingConsoleCheck->isChecked());
        QCOMPARE(ctl_->selection->SelectMode(), 2);
        QVERIFY(w_->fileList2->isVisible() && w_->fileList1->isHidden());
        // List-file mode, with the switch applied.
        QCOMPARE(w_->fileType->currentIndex(), 1);
        QCOMPARE(w_->bt_readdir->text(), QString("&Read CAB List File"));
        // In list-file mode the chooser follows listDir, not cabDir, which is disabled but still
        // gets its saved folder back.
        QCOMPARE(w_->fileChooser->path(), QString("C:\\lists"));
        QVERIFY(!w_->cabDir->isEnabled());
        QCOMPARE(w_->cabDir->path(), QString("C:\\cabs"));
        // The missing folder falls back, and is kept in the file until the window closes.
        QCOMPARE(w_->extractDir->path(), QString("C:\\.config\\brimlet"));
        QVERIFY(readIni().contains("ExtractTo=C:\\gone"));
        stop();
        const QByteArray after = readIni();
        QVERIFY(after.contains("ExtractTo=C:\\.config\\brimlet\r\n"));
        QVERIFY(after.contains("SelectMode=2\r\n"));
        QVERIFY(after.contains("FileType=1\r\n"));
        // The unload changes values within the existing file: a line that is no setting survives
        // it.
        QVERIFY(after.contains("; a comment\r\n"));
    }

    // Every drive of the map names a folder that is missing: no chooser has a folder to offer
    // in place of the saved ones, which stay in the file; the other keys are written.
    void drivesThatAreAllMissingKeepTheSavedFolders() {
        // Kept in one piece so that the end of the test can compare the section byte for byte.
        const QByteArray paths =
            "[Paths]\r\nCABFiles=C:\\cabs\r\nCABListFiles=C:\\lists\r\n"
            "ExtractTo=D:\\out\r\n";
        writeIni(paths + "\r\n[Settings]\r\nSelectMode=2\r\n");
        const std::string missing =
            "C=" + (c_ / "no-such-c").string() + ";D=" + (c_ / "no-such-d").string();
        // The map goes both into the environment and into the shared DosDrives instance, and
        // before start(), since the choosers take their folders during the load.
        qputenv("BRIMLET_DRIVES", QByteArray::fromStdString(missing));
        platform::DosDrives::instance().reset(drives::DriveMap::parse(missing));
        // Answers Ok to any message from here to the end of the test, so that no real box waits
        // for a user. Whether one appears is not checked.
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        start();
        QCOMPARE(w_->cabDir->path(), QString());
        // The file says 2, so finding 1 afterwards proves that this unload wrote the key. FileType
        // was not in the file at all, so its line proves the same.
        ctl_->selection->SetSelectMode(1);
        stop();
        const QByteArray after = readIni();
        QVERIFY2(after.startsWith(paths), after.constData());
        QVERIFY(after.contains("SelectMode=1\r\n"));
        QVERIFY(after.contains("FileType=0\r\n"));
    }

    // The empty row is a key that is present without a value, which is a different case from a
    // missing key.
    void valuesThatAreNotTheListedNumbers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("text") << QByteArray("yes");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("other number") << QByteArray("7");
        QTest::newRow("negative") << QByteArray("-1");
    }
    void valuesThatAreNotTheListedNumbers() {
        QFETCH(QByteArray, value);
        // One value goes into four keys with different defaults: with 7, for example, SelectMode
        // must come back as 1 and FileType as 0.
        writeIni("[Settings]\r\nTemporary=" + value + "\r\nShowDOS=" + value +
                 "\r\nSelectMode=" + value + "\r\nFileType=" + value + "\r\n");
        start();
        QVERIFY(!w_->temporaryCheck->isChecked());
        QVERIFY(!w_->extractionConsoleCheck->isChecked());
        QCOMPARE(ctl_->selection->SelectMode(), 1);
        QCOMPARE(w_->fileType->currentIndex(), 0);
    }

    void keepsItsSizeAndCaption() {
        start();
        const QSize designed = w_->size();
        const QPoint at = w_->pos();
        // QWidget::resize stays within the minimum and maximum size. With limits left in place the
        // size might not change at all, and the check below would pass without the program doing
        // anything.
        w_->setMinimumSize(0, 0);  // as a window manager might
        w_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w_->resize(700, 300);
        QTRY_COMPARE(w_->size(), designed);
        QCOMPARE(w_->pos(), at);
        w_->setWindowTitle("something else");
        // The caption is put back by the timer, whose usual interval is 30000 ms; QTRY_COMPARE
        // gives up after 5000 ms, so the interval is shortened.
        ctl_->life->timer().setInterval(1);
        QTRY_COMPARE(w_->windowTitle(), helpers::Process().AppTitle);
        w_->showMinimized();
        // The timer rests while the window is minimized and starts again on restore. Both follow
        // from window events, hence the waiting checks.
        QTRY_VERIFY(!ctl_->life->timer().isActive());
        w_->showNormal();
        QTRY_VERIFY(ctl_->life->timer().isActive());
    }

    void f1OpensTheAboutWindow() {
        start();
        w_->listDir->setFocus();
        bool sawAbout = false, flagWhileOpen = false;
        // Queued before the key press, because the press does not return until the modal window
        // closes; this runs inside that window's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* about = w_->findChild<ui::AboutWindow*>();
            QTRY_VERIFY(about && about->isVisible());
            sawAbout = true;
            // Copied while the window is open, since the flag must be false again by the time the
            // key press returns.
            flagWhileOpen = ctl_->life->AboutWindowOpen;
            QCOMPARE(ctl_->life->timer().interval(), 1);
            about->closeButton()->click();
        });
        QTest::keyClick(w_->listDir, Qt::Key_F1);
        QVERIFY(sawAbout);
        QVERIFY(flagWhileOpen);
        QVERIFY(!ctl_->life->AboutWindowOpen);
        QCOMPARE(ctl_->life->timer().interval(), 30000);
    }

    // A second press of About while the about window opens (two clicks in quick succession)
    // opens no second one and starts no second modal loop on it.
    void aboutTwiceOpensOneWindow() {
        start();
        // Qt only warns when exec() is called on a dialog that is already running; this turns that
        // warning into a failure.
        QTest::failOnWarning(QRegularExpression("Recursive call"));
        // Stays -1 if the callback never runs, which tells that case from a count of zero windows.
        int shown = -1;
        ModalAnswer answer([&](QWidget* modal) {
            w_->aboutButton->click();
            shown = 0;
            // Each visible about window adds 1, as the condition is evaluated before the addition.
            // The count is taken right after the second click, while the first window is still
            // open.
            for (QWidget* window : QApplication::topLevelWidgets())
                shown += qobject_cast<ui::AboutWindow*>(window) && window->isVisible();
            QVERIFY(qobject_cast<ui::AboutWindow*>(modal));
            static_cast<ui::AboutWindow*>(modal)->closeButton()->click();
        });
        w_->aboutButton->click();
        QVERIFY(answer.answered());
        QVERIFY(!answer.hidAny());
        QCOMPARE(shown, 1);
        QVERIFY(!ctl_->life->AboutWindowOpen);
        QCOMPARE(ctl_->life->timer().interval(), 30000);
    }

    void fileTypeSwitch() {
        start();
        QCOMPARE(w_->fileChooser->pattern(), QString("*.cab"));
        QCOMPARE(w_->fi_q->text(), QString("C&AB Files:"));
        w_->cabDir->setPath("C:\\CABS");
        QCOMPARE(w_->fileChooser->path(), QString("C:\\cabs"));
        QVERIFY(w_->bt_readdir->isEnabled() && w_->fileChooser->isEnabled());
        QVERIFY(w_->chainedCheck->isEnabled() && w_->temporaryCheck->isEnabled());

        w_->listDir->setPath("C:\\LISTS");
        QCOMPARE(w_->fileChooser->path(), QString("C:\\cabs"));  // not in cabinet-file mode
        w_->fileType->setCurrentIndex(1);
        QCOMPARE(w_->fileChooser->pattern(), QString("*.caf;*.ccf"));
        QCOMPARE(w_->fileChooser->path(), QString("C:\\lists"));
        // Both set.caf and one.CCF are counted, so the pattern matches without regard to case.
        QCOMPARE(w_->fileChooser->count(), 2);
        QCOMPARE(w_->fi_q->text(), QString("C&AB List Files:"));
        QCOMPARE(w_->bt_readdir->text(), QString("&Read CAB List File"));
        QVERIFY(w_->bt_readdir->isEnabled());
        QVERIFY(!w_->chainedCheck->isEnabled() && !w_->temporaryCheck->isEnabled() &&
                !w_->listingConsoleCheck->isEnabled());
        QVERIFY(!w_->cabDrive->isEnabled() && !w_->cabDirLabel->isEnabled());
        QCOMPARE(w_->li_files->text(), QString("0 &File(s) in Cabinet:"));
        QCOMPARE(w_->li_cabs->text(), QString("0 &Cabinet(s):"));
        w_->listDir->setPath("C:\\EMPTY");  // followed in list-file mode; nothing to read
        QCOMPARE(w_->fileChooser->path(), QString("C:\\empty"));
        QVERIFY(!w_->bt_readdir->isEnabled() && !w_->fileChooser->isEnabled() &&
                !w_->fi_q->isEnabled());

        w_->fileType->setCurrentIndex(0);
        QCOMPARE(w_->fileChooser->pattern(), QString("*.cab"));
        QCOMPARE(w_->bt_readdir->text(), QString("&Read CAB Directory"));
        QVERIFY(w_->cabDrive->isEnabled() && w_->cabDirLabel->isEnabled());
        // cabDir kept C:\cabs during list-file mode, so switching back moves the chooser there
        // from C:\empty.
        QCOMPARE(w_->fileChooser->path(), QString("C:\\cabs"));
    }

    void readButtonReadsTheChosenListFile() {
        start();
        w_->listDir->setPath("C:\\LISTS");
        // The mode is switched before the file is chosen, because in cabinet-file mode the chooser
        // lists *.cab only.
        w_->fileType->setCurrentIndex(1);
        w_->fileChooser->setFileName("set.caf");
        w_->bt_readdir->click();
        // The reader keeps the path as spelled in the list file, in capitals, while the directory
        // chooser below shows the name on disk.
        QCOMPARE(ctl_->reader->CurrentCabinetPath, QString("C:\\CABS\\SET_01.CAB"));
        QCOMPARE(w_->cabDir->path(), QString("C:\\cabs"));
        // The chooser's focus makes Read the default button.
        w_->fileChooser->setFocus();
        QCOMPARE(w_->defaultButton(), w_->bt_readdir);
    }

    void driveWithoutRootFallsBackSilently() {
        start();
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        w_->listDir->setPath("C:\\LISTS");
        w_->listDrive->setDrive("D:");
        // Back on the drive of the current directory, in that drive's current directory.
        QCOMPARE(w_->listDrive->drive(), QChar('C'));
        QCOMPARE(w_->listDir->path(), QString("C:\\"));
        QVERIFY(seam.shown().empty());
    }

    void directoryViewByVersion() {
        start();
        w_->listDir->setPath("C:\\OUT");
        // Not 95: the file-list viewer, modal, on the chooser's folder.
        helpers::Process().WinVersionCode = 31;
        // Remains null unless the callback reaches the viewer and reads its title.
        QString listed;
        QTimer::singleShot(0, this, [&] {
            auto* viewer = w_->findChild<ui::FileListViewer*>();
            QTRY_VERIFY(viewer && viewer->isVisible());
            listed = viewer->windowTitle();
            viewer->closeButton()->click();
        });
        QTest::mouseClick(w_->listDir->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!listed.isNull());
        // 95: the desktop's file manager.
        helpers::Process().WinVersionCode = 95;
        UrlCatcher catcher;
        // The handler is process-wide and refers to a local object, so it is removed right after
        // each click, before catcher can go out of scope.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QTest::mouseClick(w_->listDir->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.front().toLocalFile(),
                 QString::fromStdString((c_ / "out").string()));
        // A folder that has gone: the message, and nothing opened.
        fs::remove(c_ / "out");
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QTest::mouseClick(w_->listDir->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QDesktopServices::unsetUrlHandler("file");
        // Still the one entry from the earlier click: the missing folder was not passed to the
        // file manager.
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(int(seam.shown().size()), 1);
        QVERIFY(seam.shown().front().text.startsWith("Directory not found:"));
        // The value is process-wide, so it is reset to keep 95 from reaching another test.
        helpers::Process().WinVersionCode = 0;
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestMainWindowLife)
#include "test_main_window_life.moc"
