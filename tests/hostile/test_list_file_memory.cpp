// A list file read with little memory left, through list_memory_probe (the program's window
// and reader in a process of its own whose address space is limited): a list too large for
// the memory gets a stop box and leaves the catalogue as it was; a single line of 100 MB is
// refused before it is taken into memory. No crash either way.
#include <QProcess>
#include <QtTest>

class TestListFileMemory : public QObject {
    Q_OBJECT

private slots:
    void readWithLittleMemory_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString memory =
            "Not enough memory to read 1000001 entries of | C:\\LISTS\\BIG.CCF |  | "
            "The catalogue is left as it was.";
        // About 38 MB of list file: with 24 MB to spare its bytes do not fit, with 80 MB
        // they do and the rows do not.
        QTest::newRow("1,000,000 entries, the bytes do not fit")
            << QStringList{"entries", "1000000", "24"} << memory;
        QTest::newRow("1,000,000 entries, the rows do not fit")
            << QStringList{"entries", "1000000", "80"} << memory;
        QTest::newRow("one line of 100 MB")
            << QStringList{"line", "100", "24"}
            << "The List File | C:\\LISTS\\BIG.CCF | is not read: its line 2 is longer than "
               "65536 bytes.";
    }
    void readWithLittleMemory() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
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
        QCOMPARE(lines, QStringList({"message " + message, "catalogue 3 1 C:\\DISKS\\SMALL.CAB"}));
    }
};

QTEST_GUILESS_MAIN(TestListFileMemory)
#include "test_list_file_memory.moc"
