// A list file read with little memory left, through list_memory_probe (the program's window
// and reader in a process of its own whose address space is limited): a list too large for
// the memory gets a stop box and leaves the catalogue as it was; a single line of 100 MB is
// refused before it is taken into memory; a list that fits is read although the sort finds
// no room for all its helper threads. No crash in any case.
#include <QProcess>
#include <QtTest>

class TestListFileMemory : public QObject {
    Q_OBJECT

private slots:
    void readWithLittleMemory_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("output");
        const QString kept = "catalogue 3 1 C:\\DISKS\\SMALL.CAB";
        const QStringList memory = {
            "message Not enough memory to read 1000001 entries of | C:\\LISTS\\BIG.CCF |  | "
            "The catalogue is left as it was.",
            kept};
        // About 38 MB of list file, read block by block: the rows and the sort take about 61 MB
        // (names of 32 bytes), so they fit neither in 24 MB nor in 40 MB.
        QTest::newRow("1,000,000 entries, 24 MB to spare")
            << QStringList{"entries", "1000000", "24"} << memory;
        QTest::newRow("1,000,000 entries, 40 MB to spare")
            << QStringList{"entries", "1000000", "40"} << memory;
        QTest::newRow("one line of 100 MB")
            << QStringList{"line", "100", "24"}
            << QStringList{
                   "message The List File | C:\\LISTS\\BIG.CCF | is not read: its line 2 "
                   "is longer than 65536 bytes.",
                   kept};
        // With 90 or 120 MB the list is read, sorted and shown; the sort's helper threads find
        // no room for all their stacks, and it goes on with the threads it has. The list
        // shows its rows without memory of its own per row.
        for (const char* spare : {"90", "120"}) {
            QTest::newRow(
                qPrintable(QStringLiteral("1,000,000 entries, %1 MB to spare").arg(spare)))
                << QStringList{"entries", "1000000", spare}
                << QStringList{"catalogue 1000000 1 C:\\BIG\\BIG.CAB"};
        }
    }
    void readWithLittleMemory() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, output);
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(LIST_MEMORY_PROBE, arguments);
        QVERIFY(probe.waitForFinished(90'000));
        const QStringList lines =
            QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        if (!lines.isEmpty() && lines[0].startsWith("skip "))
            QSKIP(qPrintable(lines[0]));
        QCOMPARE(lines, output);
    }
};

QTEST_GUILESS_MAIN(TestListFileMemory)
#include "test_list_file_memory.moc"
