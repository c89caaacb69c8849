// The listing (/D): the columns Brimlet's converter relies on, names as UTF-8, paths through
// the drive map, and the errors of the command line and of files that are not cabinets.
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;
namespace fs = std::filesystem;

class TestExtractListing : public QObject {
    Q_OBJECT

private slots:
    void fileLineColumns_data();
    void fileLineColumns();
    void blocksAndSummaries();
    void namesAsUtf8_data();
    void namesAsUtf8();
    void listingDecompressesNothing();
    void cabinetPaths_data();
    void cabinetPaths();
    void notACabinet_data();
    void notACabinet();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
};

namespace {

QByteArray listOne(const CabFile& f, const QTemporaryDir& tmp) {
    CabinetLayout s;
    s.files.push_back(f);
    s.cabinetNames = {"one.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    ToolRun r = runTool({"/D", tmp.filePath("one.cab")});
    if (r.exitCode != 0)
        qWarning() << r.err;
    return r.out;
}

}  // namespace

void TestExtractListing::fileLineColumns_data() {
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("attribs");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("prefix");  // the 40 characters before the name
    QTest::newRow("morning") << int(dosDate(1996, 8, 24)) << int(dosTime(9, 50, 0))
                             << int(attr::Archive) << 36352
                             << "08-24-1996   9:50:00a  A---      36,352 ";
    QTest::newRow("evening, read-only") << int(dosDate(1996, 8, 24)) << int(dosTime(23, 13, 52))
                                        << int(attr::Archive | attr::ReadOnly) << 1234567
                                        << "08-24-1996  11:13:52p  A-R-   1,234,567 ";
    QTest::newRow("midnight") << int(dosDate(2024, 12, 31)) << int(dosTime(0, 0, 0)) << 0 << 0
                              << "12-31-2024  12:00:00a  ----           0 ";
    QTest::newRow("noon, hidden system")
        << int(dosDate(2000, 1, 2)) << int(dosTime(12, 5, 8)) << int(attr::Hidden | attr::System)
        << 999 << "01-02-2000  12:05:08p  -H-S         999 ";
    // A name that begins with a digit stays apart from the size.
    QTest::newRow("small size") << int(dosDate(2001, 2, 3)) << int(dosTime(4, 5, 6))
                                << int(attr::Archive) << 77
                                << "02-03-2001   4:05:06a  A---          77 ";
    QTest::newRow("invalid date still digits")
        << 0 << 0 << int(attr::Archive) << 1 << "00-00-1980  12:00:00a  A---           1 ";
}

void TestExtractListing::fileLineColumns() {
    QFETCH(int, date);
    QFETCH(int, time);
    QFETCH(int, attribs);
    QFETCH(int, size);
    QFETCH(QString, prefix);
    QCOMPARE(prefix.size(), 40);
    QTemporaryDir tmp;
    CabFile f = file("1\\2 dir\\Name With Blanks.txt", wordy(size_t(size), 1));
    f.date = uint16_t(date);
    f.time = uint16_t(time);
    f.attribs = uint16_t(attribs);
    const QByteArray out = listOne(f, tmp);
    QString line;
    for (const QByteArray& l : out.split('\n')) {
        if (l.size() >= 2 && isdigit(l[0]) && isdigit(l[1]))
            line = QString::fromUtf8(l);
    }
    QCOMPARE(line.left(40), prefix);
    QCOMPARE(line.mid(40), QString("1\\2 dir\\Name With Blanks.txt"));
}

void TestExtractListing::blocksAndSummaries() {
    QTemporaryDir tmp;
    CabinetLayout s;
    for (int i = 0; i < 12; ++i)
        s.files.push_back(file(std::to_string(i) + ".f", "x"));
    s.cabinetNames = {"Mixed_Case.CAB"};
    writeCabinetSet(s, tmp.path().toStdString());
    ToolRun r = runTool({"/D", tmp.filePath("Mixed_Case.CAB")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith("brimlet-extract 1.0\n\n Cabinet Mixed_Case.CAB\n\n"));
    QStringList bad;
    auto cabinets = convertListing(r.out, &bad);
    QCOMPARE(bad, QStringList());  // the summary (12 Files) must not pass for a file line
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets[0].name, QString("Mixed_Case.CAB"));
    QCOMPARE(cabinets[0].files.size(), 12);
    QVERIFY(r.out.contains("12 Files"));
    QVERIFY(r.err.isEmpty());
}

void TestExtractListing::namesAsUtf8_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("utf8Flag");
    QTest::addColumn<QString>("listed");
    QTest::newRow("Windows-1252 letter")
        << QByteArray("caf\xe9.txt") << false << QString::fromUtf8("café.txt");
    QTest::newRow("Windows-1252 euro")
        << QByteArray("\x80uro") << false << QString::fromUtf8("€uro");
    QTest::newRow("undefined 1252 byte") << QByteArray("a\x81z") << false << "a?z";
    QTest::newRow("UTF-8 flagged")
        << QByteArray("caf\xc3\xa9.txt") << true << QString::fromUtf8("café.txt");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xff\xfe") << true << "bad??";
    QTest::newRow("control characters") << QByteArray("tab\there\x01\x7f") << false << "tab?here??";
    QTest::newRow("newline cannot split the line") << QByteArray("one\ntwo") << false << "one?two";
}

void TestExtractListing::namesAsUtf8() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, utf8Flag);
    QFETCH(QString, listed);
    QTemporaryDir tmp;
    CabFile f = file(stored.toStdString(), "data");
    if (utf8Flag)
        f.attribs |= attr::NameIsUtf8;
    auto cabinets = convertListing(listOne(f, tmp));
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets[0].files, QStringList{listed});
}

void TestExtractListing::listingDecompressesNothing() {
    // Every data block is broken: a listing that decompressed anything would fail.
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("a.txt", wordy(70000, 2)), file("b.txt", wordy(100, 3))};
    auto images = buildCabinetSet(s);
    for (uint32_t block : images[0].layout.dataBlocks)
        images[0].bytes[block + 8] = 'X';
    writeFile(tmp.filePath("broken.cab").toStdString(), images[0].bytes);
    ToolRun r = runTool({"/D", tmp.filePath("broken.cab")});
    QCOMPARE(r.exitCode, 0);
    auto cabinets = convertListing(r.out);
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets[0].files, (QStringList{"a.txt", "b.txt"}));
}

void TestExtractListing::cabinetPaths_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("fromCabsDir");  // run in <tmp>/Disks instead of <tmp>
    QTest::newRow("DOS path, other case") << "D:\\DISKS\\SET_01.CAB" << false;
    QTest::newRow("DOS path relative to the drive's folder") << "D:SET_01.CAB" << true;
    QTest::newRow("native, other case") << "disks/set_01.CAB" << false;
    QTest::newRow("relative with backslashes") << "DISKS\\SET_01.CAB" << false;
    QTest::newRow("plain name in the current folder") << "SET_01.CAB" << true;
}

void TestExtractListing::cabinetPaths() {
    QFETCH(QString, arg);
    QFETCH(bool, fromCabsDir);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("x.txt", "x")};
    s.cabinetNames = {"Set_01.cab"};
    writeCabinetSet(s, (tmp.path() + "/Disks").toStdString());
    const QString cwd = fromCabsDir ? tmp.filePath("Disks") : tmp.path();
    ToolRun r = runTool({arg}, cwd, "D=" + tmp.path());
    QCOMPARE(r.exitCode, 0);
    auto cabinets = convertListing(r.out);
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets[0].name, QString("Set_01.cab"));  // the name as it is on disk
}

void TestExtractListing::notACabinet_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::newRow("text file") << QByteArray("this is not a cabinet\n");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("truncated header") << QByteArray("MSCF\0\0\0\0", 8);
    QTest::newRow("missing") << QByteArray();
}

void TestExtractListing::notACabinet() {
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("thing.cab");
    if (!content.isNull())
        writeFile(path.toStdString(), content.toStdString());
    for (const QStringList& args : {QStringList{"/D", path}, QStringList{"/E", path}}) {
        ToolRun r = runTool(args, tmp.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].startsWith("brimlet-extract: thing.cab: "), r.err);
        QCOMPARE(convertListing(r.out).size(), 0);
    }
}

void TestExtractListing::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown switch") << QStringList{"/Q", "x.cab"};
    QTest::newRow("/L without a folder") << QStringList{"/L"};
    QTest::newRow("/D with /E") << QStringList{"/D", "/E", "x.cab"};
    QTest::newRow("switches only") << QStringList{"/Y", "-a"};
}

void TestExtractListing::usageErrors() {
    QFETCH(QStringList, args);
    ToolRun r = runTool(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errLines().size(), 1);
    QVERIFY(r.errLines()[0].startsWith("brimlet-extract: "));
    QVERIFY(r.out.isEmpty());
}

void TestExtractListing::helpAndVersion() {
    for (const char* h : {"-h", "--help", "/?"}) {
        ToolRun r = runTool({h});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("Usage: brimlet-extract"));
    }
    ToolRun v = runTool({"--version"});
    QCOMPARE(v.exitCode, 0);
    QCOMPARE(v.out, QByteArray("brimlet-extract 1.0\n"));
}

QTEST_GUILESS_MAIN(TestExtractListing)
#include "test_extract_listing.moc"
