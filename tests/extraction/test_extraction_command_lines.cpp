// The command lines the extraction job runs, seen twice: as handed to the command runner and
// as the arguments that reached the tool (a recording program stands in for it and then
// becomes the real brimlet-extract, so the files on disk are checked too), and the listings
// that check the cabinets before the runs. Also Abort pressed while the first of three runs
// is still going, and cabinets whose selected names need long command lines.
#include <QtTest>

#include <fstream>
#include <optional>

#include "extraction/extraction_job.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "platform/argument_limits.h"
#include "platform/command_line.h"
#include "support/job_wait.h"
#include "ui/hint_line.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
namespace fs = std::filesystem;

namespace {

struct Recorded {
    QString cwd;
    QStringList args;
};

std::vector<Recorded> readRecord(const fs::path& file) {
    std::vector<Recorded> out;
    std::ifstream in(file);
    std::string line;
    Recorded current;
    while (std::getline(in, line)) {
        const QString l = QString::fromStdString(line);
        if (l.startsWith("cwd=")) {
            current = Recorded{l.mid(4), {}};
        } else if (l.startsWith("arg=")) {
            current.args << l.mid(4);
        } else if (l == "end") {
            out.push_back(current);
        }
    }
    return out;
}

}  // namespace

class TestExtractionCommandLines : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;
    std::unique_ptr<platform::MessageSeamScope> messages_;
    QStringList lines_;  // as handed to the command runner
    bool expectMessage_ = false;

    fs::path recordFile() const { return f_->c() / "record.txt"; }
    fs::path listingFile() const { return f_->c() / "listings.txt"; }

    void load(const CabinetSet& set) {
        f_->write(set);
        f_->load(set);
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this,
                [this](const QString& line) { lines_ << line; });
    }

    void verifyRuns(const QStringList& expected) {
        QCOMPARE(lines_, expected);
        const std::vector<Recorded> runs = readRecord(recordFile());
        QCOMPARE(runs.size(), size_t(expected.size()));
        const QString cabinetFolder =
            QString::fromStdString(fs::canonical(f_->c() / "Disks").string());
        for (size_t i = 0; i < runs.size(); ++i) {
            QCOMPARE(runs[i].args, platform::SplitCommandLine(expected[qsizetype(i)]).mid(1));
            QCOMPARE(runs[i].cwd, cabinetFolder);  // the tool runs in the cabinet folder
        }
    }

    // The listings that checked the cabinets, in the order they ran.
    void verifyListings(const QStringList& expected) {
        const std::vector<Recorded> listings = readRecord(listingFile());
        QCOMPARE(listings.size(), size_t(expected.size()));
        const QString cabinetFolder =
            QString::fromStdString(fs::canonical(f_->c() / "Disks").string());
        for (size_t i = 0; i < listings.size(); ++i) {
            QCOMPARE(listings[i].args, platform::SplitCommandLine(expected[qsizetype(i)]).mid(1));
            QCOMPARE(listings[i].cwd, cabinetFolder);
        }
    }

private slots:
    void initTestCase() { qputenv("BRIMLET_RECORD_THEN", BRIMLET_EXTRACT_TOOL); }

    void init() {
        f_ = std::make_unique<Fixture>();
        qputenv("BRIMLET_RECORD", recordFile().c_str());
        qputenv("BRIMLET_RECORD_LISTING", listingFile().c_str());
        qunsetenv("BRIMLET_RECORD_WAIT");
        qunsetenv("BRIMLET_RECORD_END");
        qputenv("BRIMLET_EXTRACT", RECORD_EXTRACT);
        lines_.clear();
        expectMessage_ = false;
        messages_ = std::make_unique<platform::MessageSeamScope>(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
    }
    void cleanup() {
        if (messages_ && !QTest::currentTestFailed() && !expectMessage_)
            QVERIFY2(messages_->shown().empty(),
                     qPrintable(extraction_test::FirstMessage(*messages_)));
        messages_.reset();
        f_.reset();
    }

    // Everything selected: one run for the whole chain, or for the one cabinet, after one
    // listing of the same cabinets.
    void wholeCabinet_data() {
        QTest::addColumn<bool>("chain");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("listing");
        QTest::newRow("chain of three")
            << true << "C:\\DISKS\\EXTRACT.EXE /Y /A /E /L C:\\Out C:\\Disks\\set_01.cab"
            << "C:\\DISKS\\EXTRACT.EXE /A /D C:\\Disks\\set_01.cab";
        QTest::newRow("one cabinet")
            << false << "C:\\DISKS\\EXTRACT.EXE /Y /E /L C:\\Out C:\\Disks\\single.cab"
            << "C:\\DISKS\\EXTRACT.EXE /D C:\\Disks\\single.cab";
    }
    void wholeCabinet() {
        QFETCH(bool, chain);
        QFETCH(QString, expected);
        QFETCH(QString, listing);
        CabinetSet set = extraction_test::ThreeCabinetSet();
        if (!chain) {
            set.cabinets = {"single.cab"};
            for (auto& e : set.entries)
                e.cabinet = 0;
        }
        load(set);
        f_->selectAll();
        QCOMPARE(f_->window().lb_selected->text(), QString("6 Files selected"));

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        verifyRuns({expected});
        verifyListings({listing});
        QCOMPARE(Fixture::filesBelow(f_->c() / "Out"), Fixture::expected(set, {0, 1, 2, 3, 4, 5}));
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
        QVERIFY(f_->jobEnded());
        QCOMPARE(f_->window().hintLine->text(), QString("Extracting..."));
        QCOMPARE(f_->window().lb_selected->text(), QString("0 File selected"));
        QVERIFY(!f_->window().extractButton->isEnabled());
    }

    // Entries of cabinets 0 and 2: two runs, in cabinet order, naming the entries in the
    // file list's order in upper case; cabinet 1 gets no run.
    void selectedEntries() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        load(set);
        f_->select({{"setup.inf", 0}, {"d.hlp", 2}, {"readme.txt", 0}});

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        verifyRuns(
            {"C:\\DISKS\\EXTRACT.EXE /Y /L C:\\Out C:\\Disks\\set_01.cab README.TXT SETUP.INF",
             "C:\\DISKS\\EXTRACT.EXE /Y /L C:\\Out C:\\Disks\\set_03.cab D.HLP"});
        verifyListings({"C:\\DISKS\\EXTRACT.EXE /D C:\\Disks\\set_01.cab",
                        "C:\\DISKS\\EXTRACT.EXE /D C:\\Disks\\set_03.cab"});
        QCOMPARE(Fixture::filesBelow(f_->c() / "Out"), Fixture::expected(set, {0, 1, 5}));
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
        QVERIFY(f_->jobEnded());
        QCOMPARE(f_->window().lb_selected->text(), QString("0 File selected"));
    }

    // Abort while the first of three runs goes on: that run ends and its rows are
    // deselected; the other runs do not start and their rows and cabinets stay selected.
    void abortDuringFirstRun() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        load(set);
        f_->select({{"readme.txt", 0}, {"setup.inf", 0}, {"b.dll", 1}, {"c.hlp", 2}});
        const fs::path release = f_->c() / "release";
        qputenv("BRIMLET_RECORD_WAIT", release.c_str());

        bool pressed = false;
        bool greyedAtOnce = false;
        bool windowBusy = false;  // disabled, with the hourglass, while the tool runs
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this, [&] {
            if (pressed)
                return;
            pressed = true;
            // Runs inside the runner's wait, while the tool waits for the release file.
            QTimer::singleShot(0, this, [&] {
                ui::ProgressWindow& progress = f_->window().LoadProgressWindow();
                progress.abortButton()->click();
                greyedAtOnce = !progress.abortButton()->isEnabled();
                windowBusy = !f_->window().isEnabled() &&
                             platform::ScreenPointer() == platform::kPointerHourglass &&
                             progress.isVisible() && progress.isEnabled();
                std::ofstream(release) << "go";
            });
        });

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY(pressed && greyedAtOnce && windowBusy);
        verifyRuns(
            {"C:\\DISKS\\EXTRACT.EXE /Y /L C:\\Out C:\\Disks\\set_01.cab README.TXT SETUP.INF"});
        QCOMPARE(Fixture::filesBelow(f_->c() / "Out"), Fixture::expected(set, {0, 1}));
        QCOMPARE(f_->selectedRows(), std::vector<int>({f_->row("b.dll", 1), f_->row("c.hlp", 2)}));
        QCOMPARE(f_->selectedCabinets(), std::vector<int>({1, 2}));
        QVERIFY(f_->jobEnded());
        QCOMPARE(f_->window().lb_selected->text(), QString("2 Files selected"));
        QVERIFY(f_->window().extractButton->isEnabled());
    }

    // A cabinet whose selected names need far more than the 32,767 characters a Windows
    // command line may hold gets one run, as long as the system lets the tool be started
    // with them; an environment that leaves less room splits the names into several runs,
    // each of which the system starts. Either way every selected file is extracted once.
    void longCommandLines_data() {
        QTest::addColumn<qsizetype>("room");  // what the environment leaves; 0: as it is
        QTest::addColumn<bool>("oneRunEach");
        QTest::newRow("the environment as it is") << qsizetype(0) << true;
        QTest::newRow("an environment that leaves 40 KB") << qsizetype(40000) << false;
    }
    void longCommandLines() {
        QFETCH(qsizetype, room);
        QFETCH(bool, oneRunEach);
        const int perCabinet = 1500;  // about 60,000 characters of names each
        const CabinetSet set = extraction_test::LongNamesSet(perCabinet);
        load(set);
        f_->selectAllButFirstOfEach(set, perCabinet);
        std::optional<extraction_test::EnvironmentPadding> padding;
        if (room > 0)
            padding.emplace(platform::StartArgumentLimits().total - room);
        const platform::ArgumentLimits limits = platform::StartArgumentLimits();

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        padding.reset();

        const std::vector<Recorded> runs = readRecord(recordFile());
        QCOMPARE(qsizetype(runs.size()), lines_.size());
        if (oneRunEach)
            QCOMPARE(runs.size(), size_t(2));
        else
            QVERIFY2(runs.size() > 2, qPrintable(QString::number(runs.size())));
        QStringList named;
        for (const Recorded& run : runs) {
            qsizetype bytes = 0;
            for (const QString& a : run.args)
                bytes += platform::ArgumentBytes(a);
            QVERIFY(bytes <= limits.total);
            named << run.args.mid(4);  // /Y, /L, folder, cabinet
        }
        QCOMPARE(named.size(), qsizetype(2 * perCabinet - 2));
        QCOMPARE(qsizetype(QSet<QString>(named.begin(), named.end()).size()), named.size());
        std::vector<int> wanted;
        for (int i = 0; i < 2 * perCabinet; ++i) {
            if (i % perCabinet != 0)
                wanted.push_back(i);
        }
        QVERIFY(Fixture::filesBelow(f_->c() / "Out") == Fixture::expected(set, wanted));
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
        QVERIFY(f_->jobEnded());
    }

    // However the run goes wrong, the box says so, the run's rows stay selected and the
    // next cabinet's run does not start.
    void runEndsBadly_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");  // what the box says after the empty line
        QTest::newRow("exit status, nothing said") << "7"
                                                   << "Exit status 7";
        QTest::newRow("crash") << "crash"
                               << "";
        QTest::newRow("cannot be started") << "no start"
                                           << "";
    }
    void runEndsBadly() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        load(extraction_test::ThreeCabinetSet());
        f_->select({{"readme.txt", 0}, {"c.hlp", 2}});
        if (how == "no start") {
            // Executable, but the system cannot run it: its interpreter does not exist.
            const fs::path tool = f_->c() / "broken-tool";
            std::ofstream(tool) << "#!/nonexistent/interpreter\n";
            fs::permissions(tool, fs::perms::owner_all);
            qputenv("BRIMLET_EXTRACT", tool.c_str());
        } else {
            qputenv("BRIMLET_RECORD_END", how.toUtf8());
        }
        expectMessage_ = true;
        const std::vector<int> before = f_->selectedRows();

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        // A tool that cannot be started already fails the listing before the first run.
        QCOMPARE(lines_.size(), how == "no start" ? 0 : 1);
        QCOMPARE(messages_->shown().size(), size_t(1));
        const QString text = messages_->shown()[0].text;
        const QString head = "Extracting from\r\nC:\\DISKS\\SET_01.CAB\r\nfailed:\r\n\r\n";
        QVERIFY2(text.startsWith(head) && text.size() > head.size(), qPrintable(text));
        if (!reason.isEmpty())
            QCOMPARE(text.mid(head.size()), reason);
        QVERIFY(messages_->shown()[0].icon == platform::MessageIcon::Stop);
        QCOMPARE(f_->selectedRows(), before);
        QCOMPARE(f_->selectedCabinets(), std::vector<int>({0, 2}));
        QVERIFY(Fixture::filesBelow(f_->c() / "Out").empty());
        QVERIFY(f_->jobEnded());
    }
};

QTEST_MAIN(TestExtractionCommandLines)
#include "test_extraction_command_lines.moc"
