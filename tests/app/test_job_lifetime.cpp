// A job's lifetime against what can arrive while it waits: the window manager's close
// button, SIGTERM, a second Read or a double click during a long list read, and the main
// window activated while the progress window is up. Every job is a real one: the listing and
// extraction run brimlet-extract through a script that holds it until the test has acted.
// Run in the sanitized build too: a window freed under a job shows there.
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "helpers/title_text.h"
#include "jobs/job_scope.h"
#include "support/job_wait.h"
#include "support/test_files.h"
#include "ui/main_window.h"
#include "ui/modal_answer.h"
#include "ui/progress_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
using testsupport::FilesIn;
using testsupport::ReadBytes;
namespace fs = std::filesystem;

namespace {

// brimlet-extract behind a gate: the script marks its start, then waits for the release
// file (and takes it away), so the test decides what happens while the job waits for the
// tool. Once the test has acted, the gate stays open. A failing tool lists as
// brimlet-extract does (the job lists a cabinet before it extracts from it) and ends every
// extraction with an error.
class GatedTool {
public:
    enum class Then { Run, Fail };
    explicit GatedTool(const fs::path& dir, Then then = Then::Run)
        : script_(dir / "gated-extract"),
          started_(dir / "started"),
          release_(dir / "release"),
          open_(dir / "open") {
        const std::string tool = "exec '" + std::string(BRIMLET_EXTRACT_TOOL) + "' \"$@\"\n";
        std::ofstream(script_) << "#!/bin/sh\n: > '" << started_.string() << "'\nwhile [ ! -e '"
                               << release_.string() << "' ] && [ ! -e '" << open_.string()
                               << "' ]; do sleep 0.01; done\nrm -f '" << release_.string() << "'\n"
                               << (then == Then::Run
                                       ? tool
                                       : "case \" $* \" in *' /D '*) " + tool +
                                             ";; esac\necho 'damaged cabinet' >&2\nexit 3\n");
        fs::permissions(script_, fs::perms::owner_all);
        qputenv("BRIMLET_EXTRACT", script_.c_str());
    }
    ~GatedTool() { qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL); }

    // Once the tool has started for the `start`-th time (inside the job's wait), runs
    // `action`, then lets the tool go on; the starts before it just go on.
    void whenStarted(std::function<void()> action, int start = 1) {
        action_ = std::move(action);
        actAt_ = start;
        poll();
    }
    int runs() const { return runs_; }

private:
    void poll() {
        QTimer::singleShot(5, &timers_, [this] {
            if (!fs::exists(started_)) {
                poll();
                return;
            }
            fs::remove(started_);
            if (++runs_ < actAt_) {
                std::ofstream(release_) << "";
                poll();
                return;
            }
            auto action = std::move(action_);
            action_ = nullptr;
            if (action)
                action();
            std::ofstream(open_) << "";
        });
    }

    fs::path script_, started_, release_, open_;
    std::function<void()> action_;
    int actAt_ = 1;
    int runs_ = 0;
    QObject timers_;  // the poll's timers end with the gate
};

// Counts the progress windows shown, and runs an action once at the first.
class ProgressShows : public QObject {
public:
    explicit ProgressShows(std::function<void()> atFirst = {}) : atFirst_(std::move(atFirst)) {
        qApp->installEventFilter(this);
    }
    ~ProgressShows() override { qApp->removeEventFilter(this); }
    int shows = 0;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<ui::ProgressWindow*>(o)) {
            if (shows++ == 0 && atFirst_)
                QTimer::singleShot(0, atFirst_);
        }
        return false;
    }

private:
    std::function<void()> atFirst_;
};

CabinetSet twoCabinets() {
    return {"Disks",
            {"set_01.cab", "set_02.cab"},
            {{"a.txt", "aaa", 0}, {"b.txt", "bbb", 0}, {"c.txt", "ccc", 1}, {"d.txt", "ddd", 1}}};
}

}  // namespace

class TestJobLifetime : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;

    fs::path ini() const { return f_->c() / ".config" / "brimlet" / "BRIMLET.INI"; }

    // The window has unloaded as on Exit: closed, the settings written with the window's
    // folders, no job running, no progress window.
    void checkUnloaded() {
        QTRY_VERIFY(!f_->window().isVisible());
        QVERIFY(!f_->controller().jobs->running());
        QVERIFY(!f_->window().ProgressWindowLoaded());
        const std::string settings = ReadBytes(ini());
        QVERIFY2(settings.find("CABFiles=") != std::string::npos, settings.c_str());
        QVERIFY(settings.find("SelectMode=") != std::string::npos);
    }

    void chooseCabinetForListing() { f_->chooseCabinetForListing("C:\\Disks", "set_01.cab"); }

    // A list file of n entries in one cabinet, read as the user reads it: Read in list-file
    // mode with the file chosen.
    QString writeLongList(int n) {
        std::ofstream out(f_->c() / "lists" / "long.ccf", std::ios::binary);
        out << QByteArray::number(n).rightJustified(5, '0').toStdString()
            << " C:\\DISKS\\SET_01.CAB\r\nCabinet SET_01.CAB\r\n";
        for (int i = 0; i < n; ++i)
            out << "file" << i << ".txt\t0\r\n";
        return "C:\\lists\\long.ccf";
    }
    void chooseListFile() {
        ui::MainWindow& w = f_->window();
        if (w.fileType->count() == 0)  // as the load handling fills it
            w.fileType->addItems({"Cabinet File", "Cabinet Listfile"});
        w.fileType->setCurrentIndex(1);
        QVERIFY(w.listDir->setPath("C:\\lists"));
        w.fileChooser->setPath("C:\\lists");
        w.fileChooser->setFileName("long.ccf");
        QCOMPARE(w.fileChooser->fileName(), QString("long.ccf"));
        w.bt_readdir->setEnabled(true);
    }

private slots:
    void initTestCase() {
        helpers::Process().AppTitle = helpers::UnscrambleText(helpers::ScrambledAppTitle());
        helpers::Process().CrLf = QStringLiteral("\r\n");
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
    }
    void init() {
        f_ = std::make_unique<Fixture>();
        qputenv("XDG_CONFIG_HOME", (f_->c() / ".config").c_str());
        f_->write(twoCabinets());
        f_->load(twoCabinets());
    }
    void cleanup() { f_.reset(); }

    // The close button during the listing: the tool runs to its end, the job ends as on
    // Abort, nothing of the listing is left, and the window unloads after the job.
    void closeDuringListing() {
        chooseCabinetForListing();
        GatedTool tool(f_->c());
        platform::MessageSeamScope messages({});
        tool.whenStarted([&] { f_->window().close(); });
        f_->creator().CreateListFile();
        QVERIFY(testsupport::WaitForJob(f_->creator()));
        QCOMPARE(tool.runs(), 1);
        checkUnloaded();
        QVERIFY(messages.shown().empty());
        QCOMPARE(FilesIn(f_->c() / "lists"), QStringList({"set.caf"}));  // the old list only
    }

    void closeDuringExtraction_data() {
        QTest::addColumn<bool>("wholeCabinet");
        QTest::addColumn<bool>("duringCheck");
        QTest::newRow("whole cabinet, its run") << true << false;
        QTest::newRow("whole cabinet, the listing before it") << true << true;
        QTest::newRow("per-cabinet runs, the first") << false << false;
        QTest::newRow("per-cabinet runs, the listing before the first") << false << true;
    }
    // During an extraction: the running tool finishes, no further run starts, the rows of
    // the runs not made stay selected. The listing that checks a cabinet before its run is
    // a run of the tool too: a close during it ends the job before anything is written.
    void closeDuringExtraction() {
        QFETCH(bool, wholeCabinet);
        QFETCH(bool, duringCheck);
        if (wholeCabinet)
            f_->selectAll();
        else
            f_->select({{"a.txt", 0}, {"c.txt", 1}});
        const std::vector<int> before = f_->selectedRows();
        GatedTool tool(f_->c());
        platform::MessageSeamScope messages({});
        tool.whenStarted([&] { f_->window().close(); }, duringCheck ? 1 : 2);
        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        QCOMPARE(tool.runs(), duringCheck ? 1 : 2);
        checkUnloaded();
        QVERIFY(messages.shown().empty());
        const auto written = Fixture::filesBelow(f_->c() / "Out");
        if (duringCheck) {
            QVERIFY(written.empty());
            QCOMPARE(f_->selectedRows(), before);
        } else if (wholeCabinet) {
            QCOMPARE(int(written.size()), 4);
        } else {
            QCOMPARE(written, Fixture::expected(twoCabinets(), {0}));
            QCOMPARE(f_->selectedRows(), std::vector<int>({f_->row("c.txt", 1)}));
        }
    }

    // A request to end during an extraction whose tool fails: the failure box is not shown
    // (the program is ending), and the window unloads after the job.
    void endDuringAFailingExtraction_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("close button") << "close";
        QTest::newRow("SIGTERM") << "SIGTERM";
        QTest::newRow("SIGHUP") << "SIGHUP";
    }
    void endDuringAFailingExtraction() {
        QFETCH(QString, request);
        app::EndWithTheSession(*f_->controller().life);
        f_->selectAll();
        GatedTool tool(f_->c(), GatedTool::Then::Fail);
        platform::MessageSeamScope messages({});
        tool.whenStarted(
            [&] {
                if (request == u"close")
                    f_->window().close();
                else
                    std::raise(request == u"SIGTERM" ? SIGTERM : SIGHUP);
            },
            2);  // the extraction, after the listing that checks the cabinet
        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        QCOMPARE(tool.runs(), 2);
        checkUnloaded();
        QVERIFY(messages.shown().empty());
    }

    // SIGTERM while the failure box of an extraction is open: the box closes as its OK
    // would, the job ends, and the window unloads after it.
    void signalWhileAJobsBoxIsOpen() {
        app::EndWithTheSession(*f_->controller().life);
        f_->selectAll();
        GatedTool tool(f_->c(), GatedTool::Then::Fail);
        QString text;
        ModalAnswer nobody([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text = box->text();
            std::raise(SIGTERM);
        });
        tool.whenStarted([] {}, 2);
        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        QVERIFY(nobody.answered());
        QVERIFY2(!nobody.hidAny(), "the box stayed open");
        QVERIFY2(text.startsWith("Extracting from"), qPrintable(text));
        checkUnloaded();
    }

    // The close button during a long list read: the read stops as on Abort.
    void closeDuringLongRead() {
        writeLongList(20000);
        chooseListFile();
        platform::MessageSeamScope messages({});
        ProgressShows shows([&] { f_->window().close(); });
        f_->window().bt_readdir->click();
        QVERIFY(testsupport::WaitForJob(f_->reader()));
        QVERIFY(messages.shown().empty());
        QCOMPARE(shows.shows, 1);
        checkUnloaded();
    }

    // A second Read and a double click on the list file while the first read runs: nothing
    // happens, and the first read ends with all its rows.
    void secondReadDuringLongRead() {
        writeLongList(20000);
        chooseListFile();
        ui::MainWindow& w = f_->window();
        int pressed = 0;
        platform::MessageSeamScope messages({});
        ProgressShows shows([&] {
            w.bt_readdir->click();
            QListWidgetItem* item = w.fileChooser->currentItem();
            QVERIFY(item);
            emit w.fileChooser->itemDoubleClicked(item);
            pressed = 2;
        });
        w.bt_readdir->click();
        QVERIFY(testsupport::WaitForJob(f_->reader()));
        QCOMPARE(pressed, 2);
        QVERIFY(messages.shown().empty());
        QCOMPARE(shows.shows, 1);
        QCOMPARE(f_->selection().ActiveFileList().rows().size(), 20000);
        QCOMPARE(w.li_files->text(), QString("20000 &File(s) in Cabinet:"));
        QVERIFY(!f_->controller().jobs->running());
        QVERIFY(w.isVisible());
    }

    // SIGTERM during a listing: the same as the close button.
    void terminationSignalDuringListing() {
        app::EndWithTheSession(*f_->controller().life);
        chooseCabinetForListing();
        GatedTool tool(f_->c());
        platform::MessageSeamScope messages({});
        tool.whenStarted([] { std::raise(SIGTERM); });
        f_->creator().CreateListFile();
        QVERIFY(testsupport::WaitForJob(f_->creator()));
        checkUnloaded();
        QCOMPARE(FilesIn(f_->c() / "lists"), QStringList({"set.caf"}));
    }

    // The main window activated during a job hands the activation to the progress window,
    // where Esc presses Abort.
    void escAfterTheMainWindowWasActivated() {
        chooseCabinetForListing();
        ui::MainWindow& w = f_->window();
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        GatedTool tool(f_->c());
        platform::MessageSeamScope messages({});
        QString mark;
        QWidget* activeAfter = nullptr;
        tool.whenStarted([&] {
            w.activateWindow();
            QTRY_VERIFY(qobject_cast<ui::ProgressWindow*>(QApplication::activeWindow()));
            activeAfter = QApplication::activeWindow();
            QTest::keyClick(activeAfter, Qt::Key_Escape);
            if (auto* progress = qobject_cast<ui::ProgressWindow*>(activeAfter))
                mark = progress->abortMark();
        });
        f_->creator().CreateListFile();
        QVERIFY(testsupport::WaitForJob(f_->creator()));
        QVERIFY(qobject_cast<ui::ProgressWindow*>(activeAfter));
        QCOMPARE(mark, QString("X"));
        // Aborted: no new list file, the window in use again.
        QCOMPARE(FilesIn(f_->c() / "lists").filter(".caf"), QStringList({"set.caf"}));
        QVERIFY(w.isEnabled() && w.isVisible());
    }
};

QTEST_MAIN(TestJobLifetime)
#include "test_job_lifetime.moc"
