// Cabinet sets: chains listed with and without /A, files that span cabinets extracted whole
// from either end, missing parts, headers with empty disk labels, parts that disagree.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;
namespace fs = std::filesystem;

class TestExtractSets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chainListing_data();
    void chainListing();
    void spanningFile_data();
    void spanningFile();
    void wholeSetExtracted_data();
    void wholeSetExtracted();
    void missingPart_data();
    void missingPart();
    void emptyDiskLabels_data();
    void emptyDiskLabels();
    void disagreeingParts_data();
    void disagreeingParts();

private:
    QTemporaryDir tmp_;
    CabinetLayout chain_;
    // For each cabinet on disk, the files that start in it (what /A lists under it).
    std::vector<QStringList> startsIn_;
    // Files that have entries in more than one cabinet, with their first and last cabinet.
    std::map<std::string, std::pair<size_t, size_t>> spans_;
    QString dir_;

    QString cab(size_t i) const {
        return dir_ + "/" + QString::fromStdString(chain_.cabinetNames[i]);
    }
};

// Three cabinets; the header names differ in case from the names on disk.
void TestExtractSets::initTestCase() {
    chain_.files = {file("first.txt", noise(20000, 1)), file("span_a.bin", noise(90000, 2)),
                    file("middle.txt", noise(15000, 3)), file("span_b.bin", noise(80000, 4)),
                    file("last.txt", noise(12000, 5))};
    chain_.splitSize = 75000;
    chain_.cabinetNames = {"set_01.cab", "set_02.cab", "set_03.cab"};
    chain_.headerNames = {"SET_01.CAB", "Set_02.Cab", "SET_03.CAB"};
    dir_ = tmp_.filePath("cabs");
    auto images = writeCabinetSet(chain_, dir_.toStdString());
    QCOMPARE(images.size(), size_t(3));

    // Entries are the set's files in order; a cabinet's first entry continues the
    // previous cabinet's last one when it is marked as continued.
    size_t next = 0;
    for (size_t c = 0; c < images.size(); ++c) {
        const auto& folders = images[c].layout.fileFolders;
        size_t first = next;
        if (!folders.empty() && (folders[0] == 0xFFFD || folders[0] == 0xFFFF))
            --first;
        QStringList starts;
        for (size_t e = 0; e < folders.size(); ++e) {
            const std::string& name = chain_.files[first + e].name;
            bool continued = folders[e] == 0xFFFD || folders[e] == 0xFFFF;
            if (!continued)
                starts << QString::fromStdString(name);
            if (continued)
                spans_[name].second = c;
            if (folders[e] == 0xFFFE || folders[e] == 0xFFFF) {
                if (!spans_.count(name))
                    spans_[name] = {c, c};
            }
        }
        next = first + folders.size();
        startsIn_.push_back(starts);
    }
    QCOMPARE(next, chain_.files.size());
    QVERIFY(spans_.count("span_a.bin") && spans_.count("span_b.bin"));
}

void TestExtractSets::chainListing_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("chain");
    QTest::newRow("first, /A") << 0 << true;
    QTest::newRow("second, /A") << 1 << true;
    QTest::newRow("first alone") << 0 << false;
    QTest::newRow("second alone") << 1 << false;
    QTest::newRow("last alone") << 2 << false;
}

void TestExtractSets::chainListing() {
    QFETCH(int, given);
    QFETCH(bool, chain);
    QStringList args = {"/D"};
    if (chain)
        args << "/A";
    ToolRun r = runTool(args << cab(size_t(given)).toUpper().replace(dir_.toUpper(), dir_));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    QStringList bad;
    auto cabinets = convertListing(r.out, &bad);
    QCOMPARE(bad, QStringList());

    const size_t last = chain ? chain_.cabinetNames.size() - 1 : size_t(given);
    QCOMPARE(size_t(cabinets.size()), last - size_t(given) + 1);
    for (size_t c = size_t(given); c <= last; ++c) {
        const auto& listed = cabinets[int(c - size_t(given))];
        QCOMPARE(listed.name, QString::fromStdString(chain_.cabinetNames[c]));
        QStringList expected = startsIn_[c];
        // The first cabinet listed also holds the files continued into it.
        if (c == size_t(given)) {
            for (const auto& [name, range] : spans_) {
                if (range.first < c && range.second >= c) {
                    expected.prepend(QString::fromStdString(name));
                }
            }
        }
        // Without /A a cabinet lists its own entries, spanning ones included.
        if (!chain) {
            for (const auto& [name, range] : spans_) {
                const QString n = QString::fromStdString(name);
                if (range.first == c && !expected.contains(n))
                    expected << n;
            }
        }
        QCOMPARE(listed.files, expected);
    }
}

void TestExtractSets::spanningFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chain");
    QTest::addColumn<bool>("fromLaterCabinet");  // name the cabinet the file continues into
    QTest::newRow("span_a, /A") << "span_a.bin" << true << false;
    QTest::newRow("span_a alone") << "span_a.bin" << false << false;
    QTest::newRow("span_b alone") << "span_b.bin" << false << false;
    QTest::newRow("span_a from the cabinet it ends in") << "SPAN_A.BIN" << false << true;
    QTest::newRow("span_b from the cabinet it ends in, /A") << "span_b.bin" << true << true;
}

void TestExtractSets::spanningFile() {
    QFETCH(QString, name);
    QFETCH(bool, chain);
    QFETCH(bool, fromLaterCabinet);
    const auto range = spans_.at(name.toLower().toStdString());
    const size_t given = fromLaterCabinet ? range.second : range.first;
    QTemporaryDir out;
    QStringList args = {"/L", out.path()};
    if (chain)
        args << "/A";
    ToolRun r = runTool(args << cab(given) << name);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    const std::string expected =
        name.toLower() == "span_a.bin" ? chain_.files[1].data : chain_.files[3].data;
    QVERIFY(readFile(out.filePath(name.toLower()).toStdString()) == expected);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestExtractSets::wholeSetExtracted_data() {
    QTest::addColumn<bool>("restartFolders");
    QTest::addColumn<int>("splitSize");
    QTest::addColumn<bool>("reserve");
    QTest::newRow("folder restarts after a span") << true << 75000 << false;
    // The continued folder goes on with a file that starts in the second cabinet: libmspack
    // drops its entry when it merges the folder; the tool must still list and extract it.
    // (With three such cabinets libmspack refuses the merge itself.)
    QTest::newRow("folder goes on after a span") << false << 120000 << false;
    QTest::newRow("reserve fields") << true << 75000 << true;
}

void TestExtractSets::wholeSetExtracted() {
    QFETCH(bool, restartFolders);
    QFETCH(int, splitSize);
    QFETCH(bool, reserve);
    QTemporaryDir tmp;
    CabinetLayout s = chain_;
    if (reserve)
        s.reserve = CabReserve{std::string(20, 'h'), "ff", std::string(7, 'd')};
    s.restartFolderAfterSpan = restartFolders;
    s.splitSize = uint64_t(splitSize);
    const auto images = writeCabinetSet(s, tmp.filePath("cabs").toStdString());
    ToolRun list = runTool({"/A", "/D", tmp.filePath("cabs/set_01.cab")});
    QCOMPARE(list.exitCode, 0);
    QStringList all;
    for (const auto& c : convertListing(list.out))
        all << c.files;
    QCOMPARE(all.size(), int(s.files.size()));

    ToolRun r = runTool({"/A", "/E", "/L", tmp.filePath("out"), tmp.filePath("cabs/set_01.cab")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    for (const CabFile& f : s.files) {
        QVERIFY2(readFile(tmp.filePath("out").toStdString() + "/" + f.name) == f.data,
                 f.name.c_str());
    }

    // The last file, named from the last cabinet (where the folder goes on, its start is in
    // the cabinet before).
    ToolRun one = runTool(
        {"/L", tmp.filePath("one"), QString::fromStdString(images.back().name), "LAST.TXT"});
    QCOMPARE(one.exitCode, 0);
    QVERIFY(readFile(tmp.filePath("one/last.txt").toStdString()) == s.files.back().data);
}

void TestExtractSets::missingPart_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("args");       // %1, %2: the first and second cabinet
    QTest::addColumn<QString>("headerName");     // how the header names the missing one
    QTest::addColumn<QStringList>("extracted");  // what the destination holds afterwards
    QTest::newRow("listing /A") << "set_02.cab" << QStringList{"/D", "/A", "%1"} << "Set_02.Cab"
                                << QStringList{};
    QTest::newRow("extracting /A") << "set_02.cab" << QStringList{"/E", "/A", "%1"} << "Set_02.Cab"
                                   << QStringList{"first.txt"};
    QTest::newRow("extracting a spanning file")
        << "set_02.cab" << QStringList{"%1", "span_a.bin", "first.txt"} << "Set_02.Cab"
        << QStringList{"first.txt"};
    // middle.txt starts a new folder in the second cabinet: it needs nothing before it.
    QTest::newRow("the start of a spanning file")
        << "set_01.cab" << QStringList{"%2", "span_a.bin", "middle.txt"} << "SET_01.CAB"
        << QStringList{"middle.txt"};
}

void TestExtractSets::missingPart() {
    QFETCH(QString, removed);
    QFETCH(QStringList, args);
    QFETCH(QString, headerName);
    QFETCH(QStringList, extracted);
    QTemporaryDir tmp;
    writeCabinetSet(chain_, tmp.filePath("cabs").toStdString());
    QVERIFY(QFile::remove(tmp.filePath("cabs/" + removed)));
    for (QString& a : args) {
        a.replace("%1", tmp.filePath("cabs/set_01.cab"));
        a.replace("%2", tmp.filePath("cabs/set_02.cab"));
    }
    ToolRun r = runTool(QStringList{"/L", tmp.filePath("out")} + args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(headerName), r.err);
    for (const QString& line : r.errLines())
        QVERIFY(line.startsWith("brimlet-extract: "));
    if (args.contains("/D")) {
        auto cabinets = convertListing(r.out);
        QCOMPARE(cabinets.size(), 1);
        QCOMPARE(cabinets[0].name, QString("set_01.cab"));
    }
    // Nothing half-written is left: no spanning file, no temporary file.
    QCOMPARE(QDir(tmp.filePath("out")).entryList(QDir::Files | QDir::Hidden), extracted);
}

namespace {

// Two cabinets; span.bin starts in the first and ends in the second.
CabinetLayout twoPartSet() {
    CabinetLayout s;
    s.files = {file("head.txt", noise(20000, 11)), file("span.bin", noise(50000, 12)),
               file("tail.txt", noise(10000, 13))};
    s.splitSize = 45000;
    s.cabinetNames = {"part_1.cab", "part_2.cab"};
    return s;
}

// Writes the set into dir; false unless span.bin is the one file continued into the second.
bool writeTwoParts(const CabinetLayout& s, const QString& dir,
                   std::vector<CabinetImage>* images = nullptr) {
    auto built = buildCabinetSet(s);
    if (built.size() != 2 || built[1].layout.fileFolders.at(0) != 0xFFFD ||
        built[0].layout.fileFolders.back() != 0xFFFE) {
        return false;
    }
    if (images)
        *images = built;
    for (const auto& im : built)
        writeFile(dir.toStdString() + "/" + im.name, im.bytes);
    return true;
}

}  // namespace

// Other writers leave the previous / next disk labels empty: the set is still a set, its
// spanning file is listed and extracted from either part, with or without /A.
void TestExtractSets::emptyDiskLabels_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("chain");
    QTest::addColumn<QStringList>("listed");  // cabinet, then its files; "|" between cabinets
    QTest::newRow("first alone") << 0 << false << QStringList{"part_1.cab", "head.txt", "span.bin"};
    QTest::newRow("first, /A") << 0 << true << QStringList{"part_1.cab", "head.txt",   "span.bin",
                                                           "|",          "part_2.cab", "tail.txt"};
    QTest::newRow("second alone") << 1 << false
                                  << QStringList{"part_2.cab", "span.bin", "tail.txt"};
    QTest::newRow("second, /A") << 1 << true << QStringList{"part_2.cab", "span.bin", "tail.txt"};
}

void TestExtractSets::emptyDiskLabels() {
    QFETCH(int, given);
    QFETCH(bool, chain);
    QFETCH(QStringList, listed);
    QTemporaryDir tmp;
    CabinetLayout s = twoPartSet();
    s.emptyDiskLabels = true;
    std::vector<CabinetImage> images;
    QVERIFY(writeTwoParts(s, tmp.path(), &images));
    // The labels are empty indeed: the next name is followed by two NULs.
    QVERIFY(images[0].bytes.find(std::string("part_2.cab\0\0", 12)) != std::string::npos);
    QVERIFY(images[1].bytes.find(std::string("part_1.cab\0\0", 12)) != std::string::npos);
    const QString cab = tmp.filePath(QString::fromStdString(s.cabinetNames[size_t(given)]));
    const QStringList chainArg = chain ? QStringList{"/A"} : QStringList{};

    ToolRun list = runTool(QStringList{"/D"} + chainArg + QStringList{cab});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.err.isEmpty(), list.err);
    QStringList got;
    for (const ListedCabinet& c : convertListing(list.out)) {
        if (!got.isEmpty())
            got << "|";
        got << c.name << c.files;
    }
    QCOMPARE(got, listed);

    const QString out = tmp.filePath("out");
    ToolRun run = runTool(QStringList{"/E", "/L", out} + chainArg + QStringList{cab});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    QStringList expected;
    for (const QString& name : listed) {
        if (name.endsWith(".cab") || name == "|")
            continue;
        expected << name;
        const auto& f = *std::find_if(s.files.begin(), s.files.end(), [&](const CabFile& c) {
            return c.name == name.toStdString();
        });
        QVERIFY2(readFile((out + "/" + name).toStdString()) == f.data, qPrintable(name));
    }
    expected.sort();
    QCOMPARE(entriesBelow(out), expected);
}

// The second part gives span.bin another size than the first: listed once from either part,
// with a warning that names it and both cabinets.
void TestExtractSets::disagreeingParts_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<uint32_t>("secondSize");
    QTest::addColumn<QStringList>("listed");  // every file listed, in listing order
    QTest::addColumn<QString>("warning");
    const QString more =
        "span.bin: the cabinets disagree about its size: 50,000 bytes in "
        "part_1.cab, 99,000 in part_2.cab";
    const QString less =
        "span.bin: the cabinets disagree about its size: 50,000 bytes in "
        "part_1.cab, 40,000 in part_2.cab";
    QTest::newRow("more in the second, from the first")
        << 0 << 99000u << QStringList{"head.txt", "span.bin", "tail.txt"} << more;
    QTest::newRow("more in the second, from the second")
        << 1 << 99000u << QStringList{"span.bin", "tail.txt"} << more;
    QTest::newRow("less in the second, from the first")
        << 0 << 40000u << QStringList{"head.txt", "span.bin", "tail.txt"} << less;
    QTest::newRow("less in the second, from the second")
        << 1 << 40000u << QStringList{"span.bin", "tail.txt"} << less;
}

void TestExtractSets::disagreeingParts() {
    QFETCH(int, given);
    QFETCH(uint32_t, secondSize);
    QFETCH(QStringList, listed);
    QFETCH(QString, warning);
    QTemporaryDir tmp;
    CabinetLayout s = twoPartSet();
    std::vector<CabinetImage> images;
    QVERIFY(writeTwoParts(s, tmp.path(), &images));
    putU32(images[1].bytes, images[1].layout.fileEntries[0], secondSize);
    writeFile(tmp.filePath("part_2.cab").toStdString(), images[1].bytes);

    const QString cab = tmp.filePath(QString::fromStdString(s.cabinetNames[size_t(given)]));
    ToolRun list = runTool({"/A", "/D", cab});
    QCOMPARE(list.exitCode, 0);
    QStringList got;
    for (const ListedCabinet& c : convertListing(list.out))
        got << c.files;
    QCOMPARE(got, listed);
    QCOMPARE(list.errLines().size(), 1);
    QVERIFY2(list.errLines()[0].startsWith("brimlet-extract: warning: " + warning), list.err);
}

QTEST_GUILESS_MAIN(TestExtractSets)
#include "test_extract_sets.moc"
