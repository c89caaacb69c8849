// The listing (/D): the columns Brimlet's converter relies on, names as UTF-8, paths through
// the drive map, the errors of the command line and of files that are not cabinets, and
// headers that are damaged or cut short (listed and extracted).
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;
namespace fs = std::filesystem;

// Each test builds its own cabinets or broken files in a temporary folder of its own, starts the
// tool on them through runTool and judges the exit code, standard output and standard error. Qt
// Test calls a slot ending in _data first, then the slot of the same name once for each row, so
// the columns and the QFETCH lines must agree in name and type. Names are compared after
// convertListing has read the output, exact columns and banners on the raw text. No state passes
// from one test to the next.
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
    void damagedHeaders_data();
    void damagedHeaders();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
};

namespace {

// Writes f as the one file of one.cab in tmp and returns what /D prints. A failed run is reported
// only as a warning, so callers have to notice it by comparing the output they get.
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

// The prefix is 10 characters of date, 2 blanks, 9 of time with a or p, 2 blanks, 4 attribute
// letters, 12 for the size set to the right and 1 blank: 40 in all. The letters stand in the order
// A, H, R, S, with a dash for one not set. DOS times count seconds in twos, so a row with odd
// seconds could not come back unchanged.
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
    // Hour 0 must print as 12 with an a, and hour 12 in the next row as 12 with a p. A plain hour
    // modulo 12 would print 0 for both.
    QTest::newRow("midnight") << int(dosDate(2024, 12, 31)) << int(dosTime(0, 0, 0)) << 0 << 0
                              << "12-31-2024  12:00:00a  ----           0 ";
    QTest::newRow("noon, hidden system")
        << int(dosDate(2000, 1, 2)) << int(dosTime(12, 5, 8)) << int(attr::Hidden | attr::System)
        << 999 << "01-02-2000  12:05:08p  -H-S         999 ";
    // A name that begins with a digit stays apart from the size.
    QTest::newRow("small size") << int(dosDate(2001, 2, 3)) << int(dosTime(4, 5, 6))
                                << int(attr::Archive) << 77
                                << "02-03-2001   4:05:06a  A---          77 ";
    // A DOS date of 0 has month 0, day 0 and year 0 counted from 1980, hence 00-00-1980. The line
    // still has to begin with digits, because that is how a file line is told from the others.
    QTest::newRow("invalid date still digits")
        << 0 << 0 << int(attr::Archive) << 1 << "00-00-1980  12:00:00a  A---           1 ";
}

void TestExtractListing::fileLineColumns() {
    QFETCH(int, date);
    QFETCH(int, time);
    QFETCH(int, attribs);
    QFETCH(int, size);
    QFETCH(QString, prefix);
    // Checks the table, not the tool: left(40) and mid(40) below cut the line in the right place
    // only if the expected prefix has exactly this width.
    QCOMPARE(prefix.size(), 40);
    QTemporaryDir tmp;
    // The name begins with a digit and holds blanks and backslashes. A size column that ran into
    // it, or a reader that split at blanks, would show up here.
    CabFile f = file("1\\2 dir\\Name With Blanks.txt", wordy(size_t(size), 1));
    f.date = uint16_t(date);
    f.time = uint16_t(time);
    f.attribs = uint16_t(attribs);
    const QByteArray out = listOne(f, tmp);
    QString line;
    // Takes the last line that starts with two digits, as a date does. If there is none, line
    // stays empty and the comparison with the prefix fails.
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
    // Twelve files give the summary a count of two digits, so it starts much as a date does. With
    // fewer than ten files the check on bad would test less.
    for (int i = 0; i < 12; ++i)
        s.files.push_back(file(std::to_string(i) + ".f", "x"));
    s.cabinetNames = {"Mixed_Case.CAB"};
    writeCabinetSet(s, tmp.path().toStdString());
    ToolRun r = runTool({"/D", tmp.filePath("Mixed_Case.CAB")});
    QCOMPARE(r.exitCode, 0);
    // The whole beginning is compared, blank lines included, and the cabinet's name must keep its
    // mixed case. The version text is also expected in helpAndVersion, so a new version changes
    // both.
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

// A byte or character that cannot be shown becomes one question mark: 0x81 has no letter in
// Windows-1252, and 0xFF 0xFE gives two marks. A hex escape in C++ takes in all hex digits after
// it, so a new row must not put a letter from a to f or a digit right behind one; split the
// literal there.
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
    // Printed as it is, the newline would leave "two" on a line of its own, and the converter
    // would see a cut name.
    QTest::newRow("newline cannot split the line") << QByteArray("one\ntwo") << false << "one?two";
}

void TestExtractListing::namesAsUtf8() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, utf8Flag);
    QFETCH(QString, listed);
    QTemporaryDir tmp;
    CabFile f = file(stored.toStdString(), "data");
    // The flag decides how the bytes are read. C3 A9 is é in UTF-8, but two letters in
    // Windows-1252.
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
    // A data block holds at most 32,768 bytes unpacked, so these 70,100 bytes need several blocks
    // and the loop below breaks more than one.
    s.files = {file("a.txt", wordy(70000, 2)), file("b.txt", wordy(100, 3))};
    auto images = buildCabinetSet(s);
    // A block starts with 8 bytes of checksum and sizes, and no reserve is set here, so +8 is the
    // first byte of its data. The headers and the file list stay whole, which is all a listing
    // needs.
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
    // Without a backslash after the colon the path starts at the drive's current folder. The tool
    // runs in Disks, which lies below the folder mapped to D, so that is where the cabinet is
    // looked for.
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
    // The argument comes without a switch: a cabinet named alone must be listed as with /D. The
    // last parameter maps drive D to the temporary folder. The rows spell the name in another case
    // than the disk does, so the tool has to match it without regard to case.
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
    // The length is given because the constructor would otherwise stop at the first zero byte and
    // leave just the 4 bytes of MSCF.
    QTest::newRow("truncated header") << QByteArray("MSCF\0\0\0\0", 8);
    QTest::newRow("missing") << QByteArray();
}

void TestExtractListing::notACabinet() {
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("thing.cab");
    // QByteArray("") is empty but not null, so that row writes a file of 0 bytes. Only the
    // default-built value of the last row is null and leaves the path without a file.
    if (!content.isNull())
        writeFile(path.toStdString(), content.toStdString());
    // Listing and extracting must fail alike: exit code 1, one line of error and no cabinet in the
    // output. The error gives the file name alone, though the argument is a full path.
    for (const QStringList& args : {QStringList{"/D", path}, QStringList{"/E", path}}) {
        ToolRun r = runTool(args, tmp.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].startsWith("brimlet-extract: thing.cab: "), r.err);
        QCOMPARE(convertListing(r.out).size(), 0);
    }
}

namespace {

// Three files, the last in a folder of its own.
CabinetLayout threeFiles() {
    CabinetLayout s;
    // The first two files share folder 0 and three.bin has folder 1, whose data comes last.
    // Cutting 100 bytes off the end therefore spoils three.bin and leaves the other two
    // extractable.
    s.folders = {CabFolder{}, CabFolder{}};
    s.files = {file("one.txt", wordy(40000, 1)), file("two.txt", "second file"),
               file("three.bin", noise(5000, 3))};
    s.files[2].folder = 1;
    return s;
}

// Bytes without "MSCF" in them.
std::string otherBytes(size_t n, unsigned seed) {
    std::string b = noise(n, seed);
    // Adding to i instead of subtracting from size() keeps the unsigned bound right for fewer than
    // 4 bytes. Putting in 'm' breaks the match and cannot form a new one, as MSCF has no such
    // letter.
    for (size_t i = 0; i + 4 <= b.size(); ++i) {
        if (b.compare(i, 4, "MSCF") == 0)
            b[i] = 'm';
    }
    return b;
}

// The 36 bytes of a cabinet header that lists no folders.
std::string falseHeader() {
    // A cabinet's fixed header is 36 bytes long, with the folder count in the two bytes at 26.
    // Signature, version and sizes stay valid, so the count of 0 alone marks it as false.
    std::string h = buildCabinet(threeFiles()).substr(0, 36);
    putU16(h, 26, 0);
    return h;
}

// What a listing and an extraction of the same file must give. Both name lists have to be in
// alphabetical order, and a name in extracted must be inner.cab or a file of threeFiles(), since
// damagedHeaders looks up its contents there. An exit code of 0 may go with a warning, and an
// extraction may end with 1 though some files came out.
struct HeaderCase {
    // Writes the file to run the tool on into dir; returns its name there.
    std::function<std::string(const std::string& dir)> make;
    int listExit;
    QStringList listed;
    QString listErr;  // in standard error; empty: nothing there
    int extractExit;  // /E
    QStringList extracted;
    QString extractErr;
};

std::vector<std::pair<const char*, HeaderCase>> headerCases() {
    const QStringList three = {"one.txt", "three.bin", "two.txt"};
    const std::string cab = buildCabinet(threeFiles());
    // Returns a maker that writes bytes as setup.exe. It holds them by value, because it runs
    // after headerCases() has returned and cab is gone.
    auto put = [](const std::string& bytes) {
        return [bytes](const std::string& dir) {
            writeFile(dir + "/setup.exe", bytes);
            return std::string("setup.exe");
        };
    };
    std::vector<std::pair<const char*, HeaderCase>> c;
    // The false header takes 36 bytes and the filler 5,000, so the real cabinet starts at byte
    // 5,036. The search has to go on past the first MSCF.
    c.emplace_back(
        "false MSCF header at the start, a cabinet after it",
        HeaderCase{put(falseHeader() + otherBytes(5000, 4) + cab), 0, three, "", 0, three, ""});
    c.emplace_back("false MSCF header at the start, nothing after it",
                   HeaderCase{put(falseHeader() + otherBytes(5000, 4)),
                              1,
                              {},
                              "setup.exe: not a cabinet: a file of 5,036 bytes that begins with "
                              "MSCF but not with a cabinet header (the header lists no folders)",
                              1,
                              {},
                              "setup.exe: not a cabinet: "});
    c.emplace_back("cabinet inside a file, cut in its data",
                   HeaderCase{put(otherBytes(3000, 5) + cab.substr(0, cab.size() - 100)),
                              0,
                              three,
                              "setup.exe: the cabinet at byte 3,000 is cut short",
                              1,
                              {"one.txt", "two.txt"},
                              "three.bin: the data ends early, setup.exe is cut short"});
    // libmspack reads a header of another version: the file is that cabinet, not the one
    // stored in it.
    c.emplace_back("header of version 1.2 before a stored cabinet",
                   HeaderCase{[](const std::string& dir) {
                                  CabinetLayout s;
                                  // Stored without compression, the inner cabinet's own MSCF
                                  // header stands readable in the outer one's data. Compressed, it
                                  // could not be mistaken for the cabinet to open, and the case
                                  // would prove nothing.
                                  s.folders = {CabFolder{Compression::None}};
                                  s.files = {file("inner.cab", buildCabinet(threeFiles()))};
                                  std::string outer = buildCabinet(s);
                                  // Byte 24 is the minor version: 1.3 becomes 1.2.
                                  outer[24] = 2;
                                  writeFile(dir + "/outer.cab", outer);
                                  return std::string("outer.cab");
                              },
                              0,
                              {"inner.cab"},
                              "",
                              0,
                              {"inner.cab"},
                              ""});
    // The header's 36 bytes and two folder entries of 8 put the first file entry at 52. Its fixed
    // part ends at 68, so a cut at 70 falls inside the name. The expected text stops before the
    // full size, so it does not depend on how well the data compresses.
    c.emplace_back("cabinet inside a file, cut in its header",
                   HeaderCase{put(otherBytes(3000, 5) + cab.substr(0, 70)),
                              1,
                              {},
                              "setup.exe: cannot read the cabinet: the cabinet at byte 3,000 is "
                              "cut short (70 of ",
                              1,
                              {},
                              "setup.exe: cannot read the cabinet: the cabinet at byte"});
    // The size the header gives is named also where the header is cut before its folders.
    c.emplace_back("cabinet inside a file, cut in its folder list",
                   HeaderCase{put(otherBytes(3000, 5) + cab.substr(0, 40)),
                              1,
                              {},
                              "setup.exe: cannot read the cabinet: the cabinet at byte 3,000 is "
                              "cut short (40 of ",
                              1,
                              {},
                              "setup.exe: cannot read the cabinet: the cabinet at byte"});
    // The entries after a name of more than 255 bytes are read where that name ends.
    c.emplace_back("name of 300 bytes, entries after it",
                   HeaderCase{[](const std::string& dir) {
                                  CabinetLayout s = threeFiles();
                                  // Inserted second, the long name has sound entries before and
                                  // after it, and all three must still be found. Messages show its
                                  // first 60 characters and then dots.
                                  s.files.insert(s.files.begin() + 1,
                                                 file(std::string(300, 'n'), "long"));
                                  writeFile(dir + "/long.cab", buildCabinet(s));
                                  return std::string("long.cab");
                              },
                              0, three,
                              "warning: " + QString(60, 'n') +
                                  "... (in long.cab): its entry has a name of more than 255 bytes",
                              1, three, QString(60, 'n') + "...: cannot be extracted"});
    // A name that does not end before the data: nothing after it can be read.
    c.emplace_back("name running into the data, entries after it",
                   HeaderCase{[](const std::string& dir) {
                                  CabinetLayout s = threeFiles();
                                  // Entry 1 is two.txt, so one.txt alone stands before the damage
                                  // and is all that either run delivers; three.bin is lost with
                                  // it.
                                  s.files[1].terminateName = false;
                                  s.files[1].name = std::string(300, 'n');
                                  writeFile(dir + "/long.cab", buildCabinet(s));
                                  return std::string("long.cab");
                              },
                              0,
                              {"one.txt"},
                              "the header is damaged after it",
                              1,
                              {"one.txt"},
                              "the header is damaged after it"});
    return c;
}

}  // namespace

// A row carries just an index, so HeaderCase need not be a type Qt Test knows. damagedHeaders
// builds the list again and picks by that index, so both calls must give the same order.
void TestExtractListing::damagedHeaders_data() {
    QTest::addColumn<int>("index");
    const auto all = headerCases();
    for (size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].first) << int(i);
}

void TestExtractListing::damagedHeaders() {
    QFETCH(int, index);
    const HeaderCase k = headerCases()[size_t(index)].second;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QString::fromStdString(k.make(tmp.path().toStdString())));
    // A QVERIFY2 that fails in here leaves only the lambda: the test counts as failed, but the
    // checks after the call still run. An empty fragment demands silence; the last check then
    // passes, since any text contains an empty string.
    auto checkErr = [](const ToolRun& r, const QString& fragment) {
        for (const QString& line : r.errLines())
            QVERIFY2(line.startsWith("brimlet-extract: "), qPrintable(line));
        if (fragment.isEmpty())
            QVERIFY2(r.err.isEmpty(), r.err);
        QVERIFY2(QString::fromUtf8(r.err).contains(fragment),
                 qPrintable(fragment + " not in: " + r.err));
    };

    const ToolRun list = runTool({"/D", path});
    QCOMPARE(list.exitCode, k.listExit);
    checkErr(list, k.listErr);
    QStringList listed;
    for (const ListedCabinet& c : convertListing(list.out))
        listed += c.files;
    // The listing follows the order in the cabinet, with two.txt before three.bin, while the
    // expected names are alphabetical.
    listed.sort();
    QCOMPARE(listed, k.listed);

    // A folder of its own keeps the extracted files apart from the input, which lies in tmp and
    // would otherwise be counted by entriesBelow.
    const QString out = tmp.filePath("out");
    const ToolRun run = runTool({"/E", "/L", out, path});
    QCOMPARE(run.exitCode, k.extractExit);
    checkErr(run, k.extractErr);
    QCOMPARE(entriesBelow(out), k.extracted);
    // Rebuilds the sources to compare contents with, inner.cab included. This works because the
    // builders give the same bytes on each call.
    CabinetLayout s = threeFiles();
    s.files.push_back(file("inner.cab", buildCabinet(threeFiles())));
    for (const QString& name : k.extracted) {
        const auto f = std::find_if(s.files.begin(), s.files.end(),
                                    [&](const CabFile& c) { return c.name == name.toStdString(); });
        // Must come before the next line, which reads through f: a name without a source ends the
        // test here.
        QVERIFY2(f != s.files.end(), qPrintable(name));
        QVERIFY2(readFile((out + "/" + name).toStdString()) == f->data, qPrintable(name));
    }
}

// Nothing creates x.cab, yet the code must be 2 and not the 1 of a file that cannot be opened: the
// command line is refused before a cabinet is looked for.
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
    // Not even the version banner may be printed, so whoever reads the output sees nothing that
    // looks like a listing.
    QVERIFY(r.out.isEmpty());
}

void TestExtractListing::helpAndVersion() {
    // Help that was asked for is a success: it goes to standard output with code 0, unlike the
    // usage errors above.
    for (const char* h : {"-h", "--help", "/?"}) {
        ToolRun r = runTool({h});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("Usage: brimlet-extract"));
    }
    ToolRun v = runTool({"--version"});
    QCOMPARE(v.exitCode, 0);
    QCOMPARE(v.out, QByteArray("brimlet-extract 1.0\n"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the moc code, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_GUILESS_MAIN(TestExtractListing)
#include "test_extract_listing.moc"
