// The runs of an extraction job as they come and go: each run of the tool (the listing that
// checks a cabinet and the extraction) is freed, with its process and its output, as soon
// as it has ended, so that nothing of it is left when the next run starts or when the job
// ends. And the commands the job runs for a table of selections, with the cabinet list's
// selection derived once per cabinet as the rows are deselected.
#include <QProcess>
#include <QtTest>

#include <fstream>
#include <optional>

#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "gui/program_run.h"
#include "jobs/command_runner.h"
#include "platform/argument_limits.h"
#include "support/job_wait.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
namespace fs = std::filesystem;

namespace {

// What is left of the runs of the tool in this process.
struct Leftovers {
    qsizetype processes = 0;
    qsizetype programRuns = 0;
    qsizetype outputLines = 0;  // held by the job's command runner

    bool none() const { return processes == 0 && programRuns == 0 && outputLines == 0; }
};

Leftovers leftovers(extraction::ExtractionJob& job) {
    Leftovers l;
    l.processes = qApp->findChildren<QProcess*>().size();
    l.programRuns = qApp->findChildren<platform::ProgramRun*>().size();
    for (const jobs::CommandRun* run : job.findChildren<jobs::CommandRun*>())
        l.outputLines += run->end().outputLines.size() + run->end().errorLines.size();
    return l;
}

QString describe(const Leftovers& l) {
    return QString("%1 processes, %2 program runs, %3 output lines")
        .arg(l.processes)
        .arg(l.programRuns)
        .arg(l.outputLines);
}

}  // namespace

class TestExtractionRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;
    QStringList lines_;  // as handed to the command runner

    void load(const CabinetSet& set) {
        f_->write(set);
        f_->load(set);
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this,
                [this](const QString& line) { lines_ << line; });
    }

private slots:
    void init() {
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
        f_ = std::make_unique<Fixture>();
        lines_.clear();
    }
    void cleanup() {
        f_.reset();
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
        qunsetenv("BRIMLET_RECORD_THEN");
        qunsetenv("BRIMLET_RECORD_END");
    }

    // Whether the job ends well or not, no run is left when the next one starts (its
    // listing included) nor when the job says it has ended.
    void runsFreedAsTheyEnd_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("boxes");
        QTest::newRow("whole chain") << "all" << 1 << 0;
        QTest::newRow("cabinets 0 and 2") << "0 and 2" << 2 << 0;
        QTest::newRow("the tool fails") << "fails" << 1 << 1;
    }
    void runsFreedAsTheyEnd() {
        QFETCH(QString, selection);
        QFETCH(int, runs);
        QFETCH(int, boxes);
        load(extraction_test::ThreeCabinetSet());
        if (selection == "all") {
            f_->selectAll();
        } else {
            f_->select({{"readme.txt", 0}, {"c.hlp", 2}, {"d.hlp", 2}});
        }
        if (selection == "fails") {
            // The listing is the real tool's; the first extraction run ends with status 7.
            qputenv("BRIMLET_EXTRACT", RECORD_EXTRACT);
            qputenv("BRIMLET_RECORD_THEN", BRIMLET_EXTRACT_TOOL);
            qputenv("BRIMLET_RECORD_END", "7");
        }
        platform::MessageSeamScope messages(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        QStringList atStarts;
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this,
                [&] { atStarts << describe(leftovers(f_->job())); });
        QString atEnd;
        connect(&f_->job(), &extraction::ExtractionJob::finished, this,
                [&] { atEnd = describe(leftovers(f_->job())); });

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        const QString none = describe(Leftovers());
        QCOMPARE(lines_.size(), runs);
        QCOMPARE(atStarts, QStringList(lines_.size(), none));
        QCOMPARE(atEnd, none);
        QCOMPARE(int(messages.shown().size()), boxes);
        QVERIFY(f_->jobEnded());
    }

    // The commands for a table of selections: one run per cabinet with selected entries, in
    // cabinet order, naming them in the file list's order; the cabinet list shows the
    // cabinets of the selection before the job and nothing after it.
    void commandsForSelections_data() {
        QTest::addColumn<QStringList>("entries");  // "name/cabinet"
        QTest::addColumn<std::vector<int>>("cabinets");
        QTest::addColumn<QStringList>("expected");
        const QString head = "C:\\DISKS\\EXTRACT.EXE /Y /L C:\\Out C:\\Disks\\";
        QTest::newRow("one file") << QStringList{"readme.txt/0"} << std::vector<int>{0}
                                  << QStringList{head + "set_01.cab README.TXT"};
        QTest::newRow("three cabinets, picked out of order")
            << QStringList{"c.hlp/2", "readme.txt/0", "system\\foo.dll/1"}
            << std::vector<int>{0, 1, 2}
            << QStringList{head + "set_01.cab README.TXT", head + "set_02.cab SYSTEM\\FOO.DLL",
                           head + "set_03.cab C.HLP"};
        QTest::newRow("one whole cabinet")
            << QStringList{"system\\foo.dll/1", "b.dll/1"} << std::vector<int>{1}
            << QStringList{head + "set_02.cab B.DLL SYSTEM\\FOO.DLL"};
        QTest::newRow("all but one")
            << QStringList{"readme.txt/0", "setup.inf/0", "system\\foo.dll/1", "b.dll/1", "c.hlp/2"}
            << std::vector<int>{0, 1, 2}
            << QStringList{head + "set_01.cab README.TXT SETUP.INF",
                           head + "set_02.cab B.DLL SYSTEM\\FOO.DLL", head + "set_03.cab C.HLP"};
    }
    void commandsForSelections() {
        QFETCH(QStringList, entries);
        QFETCH(std::vector<int>, cabinets);
        QFETCH(QStringList, expected);
        load(extraction_test::ThreeCabinetSet());
        std::vector<std::pair<std::string, int>> picked;
        for (const QString& e : entries)
            picked.emplace_back(e.section(u'/', 0, 0).toStdString(), e.section(u'/', 1).toInt());
        f_->select(picked);
        QCOMPARE(f_->selectedCabinets(), cabinets);
        platform::MessageSeamScope messages(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(lines_, expected);
        QVERIFY(messages.shown().empty());
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
    }

    // A cabinet whose names take several runs: the rows of each run are deselected when it
    // ends, and the cabinet list is derived from the rows still selected once, when the
    // cabinet is done, not after every run. After an Abort between two runs of one cabinet,
    // it shows that cabinet still selected, as its rows are.
    void cabinetSelectionOncePerCabinet_data() {
        QTest::addColumn<bool>("abort");
        QTest::newRow("to the end") << false;
        QTest::newRow("Abort during the first run") << true;
    }
    void cabinetSelectionOncePerCabinet() {
        QFETCH(bool, abort);
        const int perCabinet = 1500;
        const CabinetSet set = extraction_test::LongNamesSet(perCabinet);
        load(set);
        f_->selectAllButFirstOfEach(set, perCabinet);
        std::optional<extraction_test::EnvironmentPadding> padding;
        padding.emplace(platform::StartArgumentLimits().total - 30000);
        int clicks = 0;
        connect(f_->window().fileList1, &ui::CatalogueListView::clicked, this, [&] { ++clicks; });
        if (abort) {
            connect(&f_->job(), &extraction::ExtractionJob::runStarting, this, [this] {
                if (lines_.size() == 1)
                    f_->window().LoadProgressWindow().abortButton()->click();
            });
        }

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        padding.reset();

        if (abort) {
            QCOMPARE(lines_.size(), 1);
            QCOMPARE(f_->selectedCabinets(), std::vector<int>({0, 1}));
            QVERIFY(!f_->selectedRows().empty());
        } else {
            QVERIFY2(lines_.size() > 2, qPrintable(QString::number(lines_.size())));
            QVERIFY(f_->selectedRows().empty());
            QVERIFY(f_->selectedCabinets().empty());
        }
        QCOMPARE(clicks, abort ? 1 : 2);
    }
};

QTEST_MAIN(TestExtractionRuns)
#include "test_extraction_runs.moc"
