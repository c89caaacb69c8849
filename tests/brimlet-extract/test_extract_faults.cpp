// What the tool does where a cabinet is odd but not broken as a whole: several entries of one
// name, entries that cannot be read, a set whose parts disagree, cabinets inside other files.
// Every case is a small cabinet from the writer, run as Brimlet runs the tool.
#include <sched.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

class TestExtractFaults : public QObject {
    Q_OBJECT

private slots:
    void sameNameEveryRun_data();
    void sameNameEveryRun();
};

namespace {

// Runs the tool on the CPUs of `cpus` only (-1: all of this process's CPUs). The tool takes
// its thread count from the affinity it inherits.
ToolRun runOnCpus(int cpus, const QStringList& args) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof saved, &saved);
    if (cpus > 0) {
        cpu_set_t few;
        CPU_ZERO(&few);
        int taken = 0;
        for (int c = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
            if (CPU_ISSET(c, &saved)) {
                CPU_SET(c, &few);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof few, &few);
    }
    ToolRun r = runTool(args);
    sched_setaffinity(0, sizeof saved, &saved);
    return r;
}

}  // namespace

// One name in three folders (three passes that may run on three threads): the result is
// the same on every run and on any number of CPUs. With /Y the last entry in cabinet order
// wins; without /Y the first is written and the others are kept back with a warning. The
// middle entry is large, so that it is written while it is decompressed and the others
// through the write queue.
void TestExtractFaults::sameNameEveryRun_data() {
    QTest::addColumn<QStringList>("stored");  // one entry in each folder
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("cpus");
    QTest::addColumn<QString>("landsAt");
    QTest::addColumn<int>("winner");
    const QStringList same = {"same.txt", "same.txt", "same.txt"};
    const QStringList cased = {"Dir\\Same.txt", "DIR\\SAME.TXT", "dir/same.TXT"};
    for (int cpus : {1, -1}) {
        const QString on = cpus == 1 ? ", one CPU" : ", all CPUs";
        QTest::newRow(qPrintable("/Y: the last" + on)) << same << true << cpus << "same.txt" << 2;
        QTest::newRow(qPrintable("no /Y: the first" + on))
            << same << false << cpus << "same.txt" << 0;
        QTest::newRow(qPrintable("case and separators differ, /Y" + on))
            << cased << true << cpus << "Dir/Same.txt" << 2;
        QTest::newRow(qPrintable("case and separators differ, no /Y" + on))
            << cased << false << cpus << "Dir/Same.txt" << 0;
    }
}

void TestExtractFaults::sameNameEveryRun() {
    QFETCH(QStringList, stored);
    QFETCH(bool, overwrite);
    QFETCH(int, cpus);
    QFETCH(QString, landsAt);
    QFETCH(int, winner);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{}};
    const std::string contents[3] = {"A: the first entry", wordy(1500000, 2), "C: the last entry"};
    for (int i = 0; i < 3; ++i) {
        s.files.push_back(file(stored[i].toStdString(), contents[i]));
        s.files.back().folder = i;
        s.files.push_back(file("other" + std::to_string(i) + ".txt", wordy(20000, unsigned(i))));
        s.files.back().folder = i;
    }
    s.cabinetNames = {"same.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    for (int run = 0; run < 12; ++run) {
        const QString out = tmp.filePath("out" + QString::number(run));
        QStringList args = {"/E", "/L", out, tmp.filePath("same.cab")};
        if (overwrite)
            args.prepend("/Y");
        ToolRun r = runOnCpus(cpus, args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(entriesBelow(out).filter(".txt").size(), 4);
        QVERIFY2(readFile((out + "/" + landsAt).toStdString()) == contents[winner],
                 qPrintable(QString("run %1").arg(run)));
        const QStringList err = r.errLines();
        for (const QString& line : err)
            QVERIFY2(line.startsWith("brimlet-extract: warning: "), qPrintable(line));
        if (overwrite) {
            QCOMPARE(err.size(), 1);  // one warning for the name
        } else {
            // The two entries kept back, each named.
            QCOMPARE(err.size(), 2);
            QVERIFY(err[0].contains(stored[1]) || err[1].contains(stored[1]));
            QVERIFY(err[0].contains(stored[2]) || err[1].contains(stored[2]));
            QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), 4);
        }
    }
}

QTEST_GUILESS_MAIN(TestExtractFaults)
#include "test_extract_faults.moc"
