// The standard output of a started program, read from a pipe of the run's own every few
// milliseconds: all of it arrives, in order, also when the program writes more than the pipe
// holds between two reads, whether the caller waits with WaitForModule or only runs the event
// loop until the run's end; and it is read while the program runs, not only at its end.
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <fstream>

#include "gui/program_run.h"
#include "gui/win_exec.h"
#include "platform/command_line.h"
#include "support/app_fixture.h"

using namespace brimlet::platform;

namespace {

// Lines of 10 KB: together more than the 1 MB a pipe may hold.
QStringList manyLines() {
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QString("%1:").arg(i, 3, 10, QChar('0')) + QString(10000, QChar(u'a' + i % 26));
    return lines;
}

}  // namespace

class TestProgramOutput : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_{"Z=/"};

private slots:
    void initTestCase() { qputenv("BRIMLET_EXTRACT", RUN_PROBE); }

    void everyLineArrives_data() {
        QTest::addColumn<bool>("waitForModule");
        QTest::newRow("WaitForModule") << true;
        QTest::newRow("the event loop only") << false;
    }
    void everyLineArrives() {
        QFETCH(bool, waitForModule);
        const QStringList lines = manyLines();
        const int handle = WinExec(JoinCommandLine(QStringList{"EXTRACT"} + lines), kShowHidden);
        QVERIFY(handle >= 32);
        if (waitForModule) {
            while (GetModuleUsage(handle) > 0)
                WaitForModule(handle, 10);
        } else {
            QPointer<ProgramRun> run = ModuleRun(handle);
            QVERIFY(run);
            if (run->running()) {
                QSignalSpy ended(run.data(), &ProgramRun::ended);
                QVERIFY(ended.wait(60000));
            }
        }
        const ProgramOutcome outcome = ModuleOutcome(handle);
        ReleaseModule(handle);
        QCOMPARE(outcome.ending, ProgramEnding::Exited);
        QCOMPARE(outcome.exitStatus, 0);
        QCOMPARE(outcome.outputLines, lines);
    }

    // What the program wrote before it waits is there while it waits.
    void readWhileItRuns() {
        const QString release = drive_.filePath("release");
        const int handle =
            WinExec(JoinCommandLine({"EXTRACT", "first", "--wait-for=" + release}), kShowHidden);
        QVERIFY(handle >= 32);
        QTRY_COMPARE(ModuleOutcome(handle).outputLines,
                     QStringList({"first", "--wait-for=" + release}));
        QCOMPARE(GetModuleUsage(handle), 1);
        std::ofstream(release.toStdString()) << "go";
        while (GetModuleUsage(handle) > 0)
            WaitForModule(handle, 10);
        ReleaseModule(handle);
    }
};

QTEST_MAIN(TestProgramOutput)
#include "test_program_output.moc"
