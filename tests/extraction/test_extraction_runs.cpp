// The runs of an extraction job as they come and go: each run of the tool (the listing that
// checks a cabinet and the extraction) is freed, with its process and its output, as soon
// as it has ended, so that nothing of it is left when the next run starts or when the job
// ends. And the commands the job runs for a table of selections, with the cabinet list's
// selection derived once per cabinet as the rows are deselected.
#include <QProcess>
#include <QtTest>

#include <fstream>

#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "gui/program_run.h"
#include "jobs/command_runner.h"
#include "support/job_wait.h"
#include "ui/main_window.h"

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
};

QTEST_MAIN(TestExtractionRuns)
#include "test_extraction_runs.moc"
