// What the tool does where a cabinet is odd but not broken as a whole: several entries of one
// name, entries that cannot be read, a set whose parts disagree, cabinets inside other files.
// Every case is a small cabinet from the writer, run as Brimlet runs the tool.
#include <sched.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace cabwriter::fields;
using namespace extracttest;

namespace {

using Contents = std::map<QString, std::string>;  // extracted file (with '/') -> its bytes

// Writes the cabinet files of a case into dir and fills in what extraction must write;
// returns the file to run the tool on.
using Maker = std::function<QString(const QString& dir, Contents& expected)>;

struct OddCase {
    Maker make;
    int listExit;
    QStringList listed;      // with /D /A, sorted
    QStringList listErr;     // each appears in standard error
    int extractExit;         // /E /A
    QStringList extractErr;  // each appears in standard error
};

void put(const QString& path, const std::string& bytes) {
    writeFile(path.toStdString(), bytes);
}

void expect(Contents& expected, const CabinetLayout& s, std::initializer_list<size_t> files) {
    for (size_t i : files)
        expected[QString::fromStdString(s.files[i].name).replace('\\', '/')] = s.files[i].data;
}

CabinetLayout threeFiles() {
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}};
    s.files = {file("one.txt", wordy(40000, 1)), file("two.txt", "second file"),
               file("three.bin", noise(5000, 3))};
    s.files[2].folder = 1;
    return s;
}

// Two cabinets; big.bin spans from the first into the second, where its folder ends.
CabinetLayout spanningSet() {
    CabinetLayout s;
    s.files = {file("a.txt", noise(30000, 4)), file("big.bin", noise(90000, 5)),
               file("z.txt", noise(20000, 6))};
    s.splitSize = 80000;
    s.cabinetNames = {"set_01.cab", "set_02.cab"};
    return s;
}

// A set whose second cabinet gives big.bin another size than the first.
Maker disagreeingSet(int64_t delta) {
    return [delta](const QString& dir, Contents& expected) {
        CabinetLayout s = spanningSet();
        auto images = buildCabinetSet(s);
        if (images.size() != 2 || images[1].layout.fileFolders.at(0) != 0xFFFD)
            throw std::runtime_error("the set is not laid out as the case needs");
        const size_t entry = images[1].layout.fileEntries[0];
        putU32(images[1].bytes, entry + kCbFile, uint32_t(int64_t(s.files[1].data.size()) + delta));
        for (const auto& im : images)
            put(dir + "/" + QString::fromStdString(im.name), im.bytes);
        expect(expected, s, {0, 2});
        if (delta < 0)
            expect(expected, s, {1});  // the first cabinet's size is the whole file
        return dir + "/set_01.cab";
    };
}

// The cabinet of threeFiles() after `before` bytes, in a file that is no cabinet itself.
Maker embedded(std::string before, std::string after = {}) {
    return [before, after](const QString& dir, Contents& expected) {
        CabinetLayout s = threeFiles();
        put(dir + "/setup.exe", before + buildCabinet(s) + after);
        expect(expected, s, {0, 1, 2});
        return dir + "/setup.exe";
    };
}

// 70 KB that hold `MSCF` twice, neither time with a header that could be a cabinet's.
std::string falseSignatures() {
    std::string b = noise(70 * 1024, 9);
    for (size_t i = 0; i + 4 <= b.size(); ++i) {
        if (b.compare(i, 4, "MSCF") == 0)
            b[i] = 'm';
    }
    b.replace(1000, 4, "MSCF");                  // then noise
    b.replace(5000, 40, std::string(40, '\0'));  // zeros after it
    b.replace(5000, 4, "MSCF");
    std::string fake = buildCabinet(threeFiles());  // a real header, version 9.9
    fake[24] = 9;
    fake[25] = 9;
    b.replace(20000, 36, fake.substr(0, 36));
    return b;
}

}  // namespace

class TestExtractFaults : public QObject {
    Q_OBJECT

private slots:
    void sameNameEveryRun_data();
    void sameNameEveryRun();
    void sameNameBadData_data();
    void sameNameBadData();
    void oddCabinets_data();
    void oddCabinets();
    void listingOntoAFullDevice();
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
        // One line of each per file put in place: the three others and one of the name.
        QCOMPARE(QString::fromUtf8(r.out).count("Extracting "), 4);
        QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), 4);
        if (overwrite) {
            QCOMPARE(err.size(), 1);  // one warning for the name
        } else {
            // The two entries kept back, each named.
            QCOMPARE(err.size(), 2);
            QVERIFY(err[0].contains(stored[1]) || err[1].contains(stored[1]));
            QVERIFY(err[0].contains(stored[2]) || err[1].contains(stored[2]));
        }
    }
}

// With /Y, an entry of the name whose data is bad leaves the one before it in place, as if
// the entries had been written one after the other; exactly one file is put in place. An
// entry that a later one replaces is not extracted, so its data is not checked.
void TestExtractFaults::sameNameBadData_data() {
    QTest::addColumn<QList<int>>("bad");  // folders whose data is broken
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("winner");  // -1: none
    QTest::addColumn<int>("errors");  // data errors reported
    for (int cpus : {1, -1}) {
        const QString on = cpus == 1 ? ", one CPU" : ", all CPUs";
        QTest::newRow(qPrintable("the last is bad" + on)) << QList<int>{2} << cpus << 1 << 1;
        QTest::newRow(qPrintable("the last two are bad" + on))
            << QList<int>{1, 2} << cpus << 0 << 2;
        QTest::newRow(qPrintable("the middle is bad" + on)) << QList<int>{1} << cpus << 2 << 0;
        QTest::newRow(qPrintable("all are bad" + on)) << QList<int>{0, 1, 2} << cpus << -1 << 3;
    }
}

void TestExtractFaults::sameNameBadData() {
    QFETCH(QList<int>, bad);
    QFETCH(int, cpus);
    QFETCH(int, winner);
    QFETCH(int, errors);
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{}};
    const std::string contents[3] = {wordy(70000, 1), wordy(1500000, 2), wordy(90000, 3)};
    for (int i = 0; i < 3; ++i) {
        s.files.push_back(file("same.txt", contents[i]));
        s.files.back().folder = i;
    }
    auto images = buildCabinetSet(s);
    const auto& blocks = images[0].layout.dataBlocks;
    const size_t first[3] = {0, 3, 3 + 46};  // the first block of each folder
    QCOMPARE(blocks.size(), size_t(3 + 46 + 3));
    for (int folder : bad)
        images[0].bytes[blocks[first[folder] + 1] + 8 + 50] ^= 0x55;  // its checksum fails
    QTemporaryDir tmp;
    put(tmp.filePath("same.cab"), images[0].bytes);
    for (int run = 0; run < 6; ++run) {
        const QString out = tmp.filePath("out" + QString::number(run));
        ToolRun r = runOnCpus(cpus, {"/Y", "/E", "/L", out, tmp.filePath("same.cab")});
        QCOMPARE(r.exitCode, errors > 0 ? 1 : 0);
        QCOMPARE(r.errLines().filter("same.txt: bad checksum").size(), errors);
        QCOMPARE(QString::fromUtf8(r.out).count("Extracted same.txt\n"), winner >= 0 ? 1 : 0);
        if (winner >= 0) {
            QCOMPARE(entriesBelow(out), QStringList{"same.txt"});
            QVERIFY(readFile((out + "/same.txt").toStdString()) == contents[winner]);
        } else {
            QCOMPARE(entriesBelow(out), QStringList{});
        }
    }
}

// Each case is a small cabinet (or set, or file holding one) made by the writer and patched:
// what the listing and the extraction of everything say, and what they write.
namespace {

std::vector<std::pair<const char*, OddCase>> oddCases() {
    std::vector<std::pair<const char*, OddCase>> c;
    const QStringList three = {"one.txt", "three.bin", "two.txt"};  // listed from setup.exe
    c.emplace_back(
        "entry with a bad folder index",
        OddCase{[](const QString& dir, Contents& expected) {
                    CabinetLayout s = threeFiles();
                    auto images = buildCabinetSet(s);
                    putU16(images[0].bytes, images[0].layout.fileEntries[2] + kIFolder, 7);
                    put(dir + "/cab.cab", images[0].bytes);
                    expect(expected, s, {0, 1});
                    return dir + "/cab.cab";
                },
                0,
                {"one.txt", "two.txt"},
                {"warning: three.bin (in cab.cab): its entry names folder index 7"},
                1,
                {"three.bin: cannot be extracted: its entry in cab.cab names folder index 7"}});
    c.emplace_back(
        "spanning file, the later part gives less",
        OddCase{disagreeingSet(-4000),
                0,
                {"a.txt", "big.bin", "z.txt"},
                {"big.bin: the cabinets disagree about its size: 90,000 bytes in set_01.cab, "
                 "86,000 in set_02.cab"},
                0,
                {"big.bin: the cabinets disagree"}});
    c.emplace_back(
        "spanning file, the later part gives more",
        OddCase{disagreeingSet(+4000),
                0,
                {"a.txt", "big.bin", "z.txt"},
                {"big.bin: the cabinets disagree about its size: 90,000 bytes in set_01.cab, "
                 "94,000 in set_02.cab"},
                1,
                {"big.bin: its data ends before the larger of the two sizes in set_01.cab; the "
                 "file was "
                 "not extracted (set_01.cab and set_02.cab disagree about its size)"}});
    c.emplace_back("cabinet after 70 KB of other bytes",
                   OddCase{embedded(noise(70 * 1024, 8)), 0, three, {}, 0, {}});
    c.emplace_back("false MSCF signatures before the cabinet",
                   OddCase{embedded(falseSignatures(), noise(3000, 2)), 0, three, {}, 0, {}});
    c.emplace_back(
        "false MSCF signatures only",
        OddCase{[](const QString& dir, Contents&) {
                    put(dir + "/setup.exe", falseSignatures());
                    return dir + "/setup.exe";
                },
                1,
                {},
                {"setup.exe: not a cabinet: a file of 71,680 bytes, with no cabinet header at "
                 "its start or inside it"},
                1,
                {"setup.exe: not a cabinet: "}});
    c.emplace_back("22 bytes of text",
                   OddCase{[](const QString& dir, Contents&) {
                               put(dir + "/readme.cab", "this is not a cabinet\n");
                               return dir + "/readme.cab";
                           },
                           1,
                           {},
                           {"readme.cab: not a cabinet: a text file of 22 bytes"},
                           1,
                           {"readme.cab: not a cabinet: a text file of 22 bytes"}});
    c.emplace_back("2 KB of text",
                   OddCase{[](const QString& dir, Contents&) {
                               put(dir + "/readme.cab", wordy(2048, 3));
                               return dir + "/readme.cab";
                           },
                           1,
                           {},
                           {"readme.cab: not a cabinet: a text file of 2,048 bytes"},
                           1,
                           {"readme.cab: not a cabinet: a text file of 2,048 bytes"}});
    c.emplace_back(
        "a cabinet cut after 22 bytes",
        OddCase{[](const QString& dir, Contents&) {
                    put(dir + "/cut.cab", buildCabinet(threeFiles()).substr(0, 22));
                    return dir + "/cut.cab";
                },
                1,
                {},
                {"cut.cab: cannot read the cabinet: the file ends inside the cabinet header "
                 "(22 bytes of at least 36)"},
                1,
                {"cut.cab: cannot read the cabinet: the file ends inside the cabinet header"}});
    return c;
}

}  // namespace

void TestExtractFaults::oddCabinets_data() {
    QTest::addColumn<int>("index");
    const auto all = oddCases();
    for (size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].first) << int(i);
}

void TestExtractFaults::oddCabinets() {
    QFETCH(int, index);
    const OddCase k = oddCases()[size_t(index)].second;
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("cabs");
    QVERIFY(QDir().mkpath(dir));
    Contents expected;
    const QString cab = k.make(dir, expected);

    auto checkErr = [](const ToolRun& r, const QStringList& fragments) {
        for (const QString& line : r.errLines())
            QVERIFY2(line.startsWith("brimlet-extract: "), qPrintable(line));
        for (const QString& f : fragments)
            QVERIFY2(QString::fromUtf8(r.err).contains(f), qPrintable(f + " not in: " + r.err));
        if (fragments.isEmpty())
            QVERIFY2(r.err.isEmpty(), r.err);
    };
    const ToolRun list = runTool({"/D", "/A", cab});
    QCOMPARE(list.exitCode, k.listExit);
    checkErr(list, k.listErr);
    QStringList listed;
    for (const ListedCabinet& c : convertListing(list.out))
        listed += c.files;
    listed.sort();
    QCOMPARE(listed, k.listed);

    const QString out = tmp.filePath("out");
    const ToolRun run = runTool({"/E", "/A", "/L", out, cab});
    QCOMPARE(run.exitCode, k.extractExit);
    checkErr(run, k.extractErr);
    QStringList written;
    for (const QString& e : entriesBelow(out)) {
        if (QFileInfo(out + "/" + e).isFile())
            written << e;
    }
    QStringList names;
    for (const auto& [name, bytes] : expected)
        names << name;
    QCOMPARE(written, names);
    for (const auto& [name, bytes] : expected) {
        QVERIFY2(readFile((out + "/" + name).toStdString()) == bytes, qPrintable(name));
        QVERIFY2(run.out.contains("Extracted " + name.toUtf8() + "\n"), qPrintable(name));
    }
    QCOMPARE(QString::fromUtf8(run.out).count("Extracted "), int(expected.size()));
}

QTEST_GUILESS_MAIN(TestExtractFaults)
// A listing that cannot be written (standard output on a full device) names where it was
// to go and the system's reason.
void TestExtractFaults::listingOntoAFullDevice() {
    QTemporaryDir dir;
    put(dir.path() + "/set.cab", buildCabinet(threeFiles()));
    QProcess tool;
    tool.setStandardOutputFile("/dev/full");
    // Outside every drive: the path is shown as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRIMLET_DRIVES", "C=" + dir.path());
    tool.setProcessEnvironment(env);
    tool.start(toolPath(), {"/D", dir.path() + "/set.cab"});
    QVERIFY(tool.waitForFinished(30'000));
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()).trimmed(),
             QString("brimlet-extract: cannot write the listing to /dev/full (No space left on "
                     "device)"));
}

#include "test_extract_faults.moc"
