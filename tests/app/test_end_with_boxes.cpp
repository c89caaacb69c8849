// A request to end the program while a modal window is open over the main window: a stop box,
// a question, the about window or the file-list viewer. Whatever the request (a termination
// signal, the main window destroyed by another X client), the modal window closes as its
// Cancel or Close would, the window unloads with its settings, and a box asked for afterwards
// is not shown. The boxes are real ones, answered by nobody.
#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "helpers/messages.h"
#include "helpers/process_values.h"
#include "helpers/title_text.h"
#include "jobs/job_scope.h"
#include "support/app_fixture.h"
#include "support/test_files.h"
#include "ui/about_window.h"
#include "ui/file_list_viewer.h"
#include "ui/main_window.h"
#include "ui/modal_answer.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

// What another X client's XDestroyWindow on the window makes the X server send: Qt does not
// look at it, the program's own filter does.
void destroyedByAnotherClient(QWidget& window) {
    xcb_destroy_notify_event_t event{};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.event = quint32(window.internalWinId());
    event.window = event.event;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

void request(const QString& how, QWidget& window) {
    if (how == u"SIGTERM")
        std::raise(SIGTERM);
    else if (how == u"SIGHUP")
        std::raise(SIGHUP);
    else if (how == u"window gone")
        destroyedByAnotherClient(window);
}

}  // namespace

class TestEndWithBoxes : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    std::unique_ptr<testsupport::MainWindowSetup> app_;

    fs::path ini() const { return drive_->c() / ".config" / "brimlet" / "BRIMLET.INI"; }
    ui::MainWindow& w() { return app_->window(); }

    // Opens the modal window of the kind and returns when it has closed.
    void openModal(const QString& box) {
        ui::MainWindow& win = w();
        if (box == u"stop box") {  // "Directory not found:" of the directory view
            QVERIFY(win.listDir->setPath("C:\\out"));
            fs::remove(drive_->c() / "out");
            QTest::mouseClick(win.listDir->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        } else if (box == u"question") {  // "Start Reading Directory Now?"
            QVERIFY(win.cabDir->setPath("C:\\cabs"));
            win.fileChooser->setFileName("SET_01.CAB");
            QListWidgetItem* item = win.fileChooser->currentItem();
            QVERIFY(item);
            emit win.fileChooser->itemDoubleClicked(item);
        } else if (box == u"about") {
            win.aboutButton->click();
        } else if (box == u"viewer") {
            QVERIFY(win.listDir->setPath("C:\\out"));
            QTest::mouseClick(win.listDir->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        }
    }

private slots:
    void initTestCase() {
        helpers::Process().AppTitle = helpers::UnscrambleText(helpers::ScrambledAppTitle());
        helpers::Process().CrLf = QStringLiteral("\r\n");
        helpers::Process().WinVersionCode = 31;  // the directory view is the file-list viewer
    }
    void init() {
        drive_ = std::make_unique<testsupport::TempDriveC>();
        for (const char* sub : {"cabs", "lists", "out"})
            fs::create_directories(drive_->c() / sub);
        std::ofstream(drive_->c() / "cabs" / "SET_01.CAB") << "x";
        qputenv("XDG_CONFIG_HOME", (drive_->c() / ".config").c_str());
        app_ = std::make_unique<testsupport::MainWindowSetup>(
            testsupport::MainWindowSetup::Load::WithSettings);
        app::EndWithTheSession(*app_->controller().life);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
    }
    void cleanup() {
        app_.reset();
        drive_.reset();
    }

    void requestWhileAModalWindowIsOpen_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("kind");  // the modal window's class
        const std::pair<const char*, const char*> boxes[] = {
            {"stop box", "QMessageBox"},
            {"question", "QMessageBox"},
            {"about", "brimlet::ui::AboutWindow"},
            {"viewer", "brimlet::ui::FileListViewer"}};
        for (const char* how : {"SIGTERM", "SIGHUP", "window gone"}) {
            for (const auto& [box, kind] : boxes) {
                QTest::addRow("%s, %s", box, how) << QString(box) << QString(how) << QString(kind);
            }
        }
    }
    void requestWhileAModalWindowIsOpen() {
        QFETCH(QString, box);
        QFETCH(QString, request);
        QString seen;
        ModalAnswer nobody([&](QWidget* modal) {
            seen = modal->metaObject()->className();
            ::request(request, w());
        });
        openModal(box);
        QVERIFY(nobody.answered());
        QTEST(seen, "kind");
        QVERIFY2(!nobody.hidAny(), "the modal window stayed open");
        QVERIFY(!QApplication::activeModalWidget());

        // Unloaded as on Exit; the question was answered Cancel: no listing ran.
        QVERIFY(!w().isVisible());
        QVERIFY(testsupport::ReadBytes(ini()).find("SelectMode=1") != std::string::npos);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), window->metaObject()->className());
        QCOMPARE(testsupport::FilesIn(drive_->c() / "lists"), QStringList());
        QVERIFY(!app_->controller().jobs->running());

        // A box asked for now is not shown, and answers as Esc would.
        ModalAnswer late([](QWidget* modal) { modal->hide(); });
        QVERIFY(!helpers::Confirm(&w(), "late"));
        helpers::ShowStop(&w(), "late");
        QVERIFY(!late.answered());
    }
};

QTEST_MAIN(TestEndWithBoxes)
#include "test_end_with_boxes.moc"
