// Extraction from one cabinet: name matching, existing files, data errors, many names.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;
namespace fs = std::filesystem;

// Runs the tool on cabinets built for each test and checks what it reports and what it leaves on
// disk. A test describes a cabinet in a CabinetLayout, has the writer turn it into bytes or a file
// in a fresh temporary folder, runs the tool, and then compares exit code, standard output,
// standard error and the extracted files with the layout it started from. The tests share no
// state, so each can run alone. Where a slot has a partner ending in _data, Qt Test calls that
// first and repeats the test for each row; QFETCH reads the row by column name, so names and types
// must agree in both.
class TestExtractFiles : public QObject {
    Q_OBJECT

private slots:
    void namesMatched_data();
    void namesMatched();
    void storedNamesWithWildcards_data();
    void storedNamesWithWildcards();
    void existingFile_data();
    void existingFile();
    void askedOnATerminal();
    void dataError_data();
    void dataError();
    void manyNamesInOneRun();
    void manySmallFilesInSharedFolders();
    void mszipLayouts_data();
    void mszipLayouts();
    void destinationThroughDriveMap();
};

namespace {

// Every regular file below dir, as relative paths with '/'.
QStringList filesBelow(const QString& dir) {
    // A folder that does not exist gives an empty list, so a run that wrote nothing shows up as a
    // failed comparison with the expected names.
    QStringList out;
    // Hidden and System are needed so that leftovers such as dot files are listed too; several
    // tests rely on this to show that no temporary file remains.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator gives no fixed order. This sort is case-sensitive, so expected lists must put
    // capitals first: "System/bar.DLL" comes before "data1.bin".
    out.sort();
    return out;
}

// A small cabinet for the tests of names and of existing files. Its contents are chosen to tell
// patterns apart: data1.bin and data22.bin differ in the number of digits, and two entries spell
// their folder "System" and "system". The contents differ as well, so a file written under the
// wrong name is noticed.
CabinetLayout namesCabinet() {
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{Compression::None}};
    s.files = {file("README.TXT", "readme"),       file("setup.inf", "setup"),
               file("System\\Foo.dll", "foo"),     file("system\\bar.DLL", "bar"),
               file("data1.bin", noise(50000, 7)), file("data22.bin", "22")};
    // Moves data1.bin alone into the uncompressed folder. The pattern data* therefore takes
    // entries from two cabinet folders that are stored in different ways.
    s.files[4].folder = 1;
    s.cabinetNames = {"names.cab"};
    return s;
}

}  // namespace

// Each row gives the names on the command line and the paths expected on disk. The paths use '/',
// the stored spelling and the order of filesBelow(), because they are compared as whole lists.
void TestExtractFiles::namesMatched_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("extracted");
    QTest::newRow("exact, other case")
        << QStringList{"readme.txt", "SETUP.INF"} << QStringList{"README.TXT", "setup.inf"};
    QTest::newRow("with its folder")
        << QStringList{"SYSTEM\\FOO.DLL"} << QStringList{"System/Foo.dll"};
    // The star also matches the backslash in a stored name, so *.dll finds both DLLs although
    // neither lies at the top.
    QTest::newRow("star crosses folders")
        << QStringList{"*.dll"} << QStringList{"System/Foo.dll", "System/bar.DLL"};
    // data22.bin has two characters where the pattern has one, so it must stay out.
    QTest::newRow("question mark is one character")
        << QStringList{"DATA?.BIN"} << QStringList{"data1.bin"};
    QTest::newRow("star dot star is everything")
        << QStringList{"*.*"} << QStringList{"README.TXT", "System/Foo.dll", "System/bar.DLL",
                                             "data1.bin",  "data22.bin",     "setup.inf"};
    // data* already covers data22.bin. The counts of "Extracting " and "Extracted " lines in the
    // test would be 3 instead of 2 if the entry were handled once per name.
    QTest::newRow("overlapping names extract once")
        << QStringList{"data*", "DATA22.BIN"} << QStringList{"data1.bin", "data22.bin"};
}

void TestExtractFiles::namesMatched() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, extracted);
    QTemporaryDir tmp;
    const CabinetLayout s = namesCabinet();
    writeCabinetSet(s, tmp.path().toStdString());
    // There is no /E here: the names select the entries. There is no /Y either, which is harmless
    // because the destination starts without files.
    ToolRun r = runTool(QStringList{"/L", tmp.filePath("out"), tmp.filePath("names.cab")} + names);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    QCOMPARE(filesBelow(tmp.filePath("out")), extracted);
    QCOMPARE(QString::fromUtf8(r.out).count("Extracting "), extracted.size());
    QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), extracted.size());
    for (const CabFile& f : s.files) {
        // Folders merge without regard to case ("System" and "system" are one folder).
        QString path =
            QString::fromStdString(f.name).replace("\\", "/").replace("system/", "System/");
        // The layout holds all six entries, so those the row did not ask for are skipped. The
        // replacement above is case-sensitive and changes just system/bar.DLL, which lands in the
        // folder created as "System".
        if (extracted.contains(path)) {
            QVERIFY(readFile(tmp.filePath("out/" + path).toStdString()) == f.data);
        }
    }

    // A name that matches nothing fails the run, after the others were extracted.
    QTemporaryDir again;
    // A second, empty destination is used because the first now holds these files; without /Y they
    // would bring warnings about kept files and spoil the check for a single error line.
    ToolRun miss = runTool(QStringList{"/L", again.path(), tmp.filePath("names.cab")} + names +
                           QStringList{"NOPE*.TXT"});
    QCOMPARE(miss.exitCode, 1);
    QCOMPARE(miss.errLines().size(), 1);
    QVERIFY(miss.errLines()[0].contains("NOPE*.TXT"));
    QCOMPARE(filesBelow(again.path()), extracted);
}

// Stored names may hold `*` and `?`. A name given that equals one (case ignored) takes that
// entry and nothing else; only a name that equals no stored name is a pattern. Run with /Y
// over a destination holding the other files, as Brimlet runs it for a selected row.
void TestExtractFiles::storedNamesWithWildcards_data() {
    // The `written` lists are compared with the sorted listing as well as with the files, so they
    // must be in sorted order: '*' and '?' come before letters, which puts file?.txt before
    // fileA.txt.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("written");  // the files whose contents came from the cabinet
    QTest::newRow("question mark stored") << QStringList{"FILE?.TXT"} << QStringList{"file?.txt"};
    QTest::newRow("star stored") << QStringList{"all*.TXT"} << QStringList{"all*.txt"};
    QTest::newRow("star stored in a folder")
        << QStringList{"SUB\\*.DLL"} << QStringList{"sub/*.dll"};
    // file*.txt equals no stored name, so it works as a pattern and takes both file?.txt and
    // fileA.txt. In the first row FILE?.TXT equals an entry and must leave fileA.txt alone,
    // although it would match it as a pattern.
    QTest::newRow("no stored name: a pattern")
        << QStringList{"file*.txt"} << QStringList{"file?.txt", "fileA.txt"};
    // The two names are judged separately: the first equals an entry, while sub\?.dll equals none
    // and matches both one-character names in sub.
    QTest::newRow("pattern beside a stored name")
        << QStringList{"FILE?.TXT", "sub\\?.dll"}
        << QStringList{"file?.txt", "sub/*.dll", "sub/a.dll"};
}

void TestExtractFiles::storedNamesWithWildcards() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("file?.txt", "new q"),         file("fileA.txt", "new A"),
               file("all*.txt", "new star"),       file("allx.txt", "new x"),
               file("sub\\*.dll", "new sub star"), file("sub\\a.dll", "new sub a")};
    s.cabinetNames = {"wild.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString out = tmp.filePath("out");
    QVERIFY(QDir().mkpath(out + "/sub"));
    // Every destination file starts as "old", so an entry taken by mistake shows as changed
    // contents. A count of files could not reveal it, since all six exist before the run.
    for (const CabFile& f : s.files) {
        const QString path = QString::fromStdString(f.name).replace("\\", "/");
        writeFile((out + "/" + path).toStdString(), "old");
    }
    ToolRun r = runTool(QStringList{"/Y", "/L", out, tmp.filePath("wild.cab")} + names);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    for (const CabFile& f : s.files) {
        const QString path = QString::fromStdString(f.name).replace("\\", "/");
        const std::string expected = written.contains(path) ? f.data : "old";
        QVERIFY2(readFile((out + "/" + path).toStdString()) == expected, qPrintable(path));
    }

    // The listing of the same names shows the same entries.
    ToolRun list = runTool(QStringList{"/D", tmp.filePath("wild.cab")} + names);
    QCOMPARE(list.exitCode, 0);
    auto cabinets = convertListing(list.out);
    QCOMPARE(cabinets.size(), 1);
    QStringList listed = cabinets[0].files;
    // The listing keeps the backslashes of the stored names, while `written` holds paths on disk.
    listed.replaceInStrings("\\", "/");
    listed.sort();
    QCOMPARE(listed, written);
}

void TestExtractFiles::existingFile_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("/Y replaces") << QStringList{"/Y"} << true;
    QTest::newRow("-y replaces") << QStringList{"-y"} << true;
    QTest::newRow("kept without /Y") << QStringList{} << false;
}

// Two names are asked for and just one exists beforehand, which shows that keeping setup.inf does
// not stop README.TXT from being extracted.
void TestExtractFiles::existingFile() {
    QFETCH(QStringList, switches);
    QFETCH(bool, replaced);
    QTemporaryDir tmp;
    writeCabinetSet(namesCabinet(), tmp.path().toStdString());
    QDir().mkpath(tmp.filePath("out"));
    writeFile(tmp.filePath("out/setup.inf").toStdString(), "old contents");
    ToolRun r = runTool(switches + QStringList{"/L", tmp.filePath("out"), tmp.filePath("names.cab"),
                                               "setup.inf", "readme.txt"});
    // Keeping an existing file is not a failure: the exit code is 0 with and without /Y, and only
    // the warning tells the two apart.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(tmp.filePath("out/setup.inf").toStdString()),
             std::string(replaced ? "setup" : "old contents"));
    QCOMPARE(readFile(tmp.filePath("out/README.TXT").toStdString()), std::string("readme"));
    if (replaced) {
        QVERIFY(r.err.isEmpty());
    } else {
        QCOMPARE(r.errLines().size(), 1);  // a warning that names the kept file
        QVERIFY(r.errLines()[0].startsWith("brimlet-extract: warning: setup.inf"));
    }
    QCOMPARE(filesBelow(tmp.filePath("out")), (QStringList{"README.TXT", "setup.inf"}));
    // Only what was put in place is reported as extracted.
    QVERIFY(r.out.contains("Extracted README.TXT\n"));
    QCOMPARE(r.out.contains("Extracted setup.inf\n"), replaced);
}

// Without /Y on a terminal, the tool asks: here "No" for the first file, "All" for the rest.
void TestExtractFiles::askedOnATerminal() {
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("a.txt", "new a"), file("b.txt", "new b"), file("c.txt", "new c")};
    s.cabinetNames = {"abc.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString out = tmp.filePath("out");
    QDir().mkpath(out);
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
        writeFile((out + "/" + n).toStdString(), "old");
    }
    // The strings are converted before the fork so that the child has nothing to allocate between
    // forkpty() and execl().
    const QByteArray tool = toolPath().toLocal8Bit();
    const QByteArray dest = out.toLocal8Bit();
    const QByteArray cab = tmp.filePath("abc.cab").toLocal8Bit();
    int master = -1;
    // The child gets a new terminal as its standard input, output and error, which is what makes
    // the tool ask. The parent holds the other end in `master`, for typing answers and reading the
    // output.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // No shell is involved, so the star reaches the tool as a pattern and selects all three
        // files. The null pointer ends the variable argument list and needs the cast to be passed
        // as a pointer.
        execl(tool.constData(), "brimlet-extract", "/L", dest.constData(), cab.constData(), "*",
              static_cast<char*>(nullptr));
        // Reached only if execl() fails. Leaving with _exit() keeps the child from going on as a
        // second copy of the test program and deleting the temporary folder; the parent then sees
        // 127 instead of 0.
        _exit(127);
    }
    // Both answers are sent at once, and the terminal holds them until the tool reads them. "n" is
    // for a.txt and "a" for b.txt.
    QCOMPARE(write(master, "n\na\n", 4), ssize_t(4));
    QByteArray seen;
    char buf[512];
    // Reads until the tool has closed its end, which Linux reports on the master side as an error
    // rather than as end of file; both end the loop. This must come before waitpid(), since a tool
    // blocked on a full terminal buffer would never exit.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        seen.append(buf, int(n));
    close(master);
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(seen.count("Overwrite "), 2);  // "All" answers for c.txt too
    QCOMPARE(readFile((out + "/a.txt").toStdString()), std::string("old"));
    QCOMPARE(readFile((out + "/b.txt").toStdString()), std::string("new b"));
    QCOMPARE(readFile((out + "/c.txt").toStdString()), std::string("new c"));
}

void TestExtractFiles::dataError_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("badSize");  // files over 1 MB are written while they are decompressed
    QTest::newRow("bad checksum") << "checksum" << 100000;
    QTest::newRow("bad checksum, large file") << "checksum" << 3000000;
    QTest::newRow("corrupt block") << "signature" << 100000;
    QTest::newRow("truncated cabinet") << "truncated" << 100000;
    QTest::newRow("truncated cabinet, large file") << "truncated" << 3000000;
    // Written by a second thread while the rest is decompressed, where there is a second CPU.
    QTest::newRow("bad checksum, file written in the background") << "checksum" << 12000000;
    QTest::newRow("truncated cabinet, file written in the background") << "truncated" << 12000000;
}

// Breaks one data block of the second folder in the way the row names and checks that the damage
// stays with bad.bin: one error line, exit code 1, and good.txt extracted whole.
void TestExtractFiles::dataError() {
    QFETCH(QString, fault);
    QFETCH(int, badSize);
    // good.txt in folder 0; bad.bin in folder 1, broken two thirds of the way in.
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}};
    s.files = {file("good.txt", wordy(1500000, 1)), file("bad.bin", noise(size_t(badSize), 2))};
    s.files[1].folder = 1;
    // With checksums on, the changed signature could be reported as a checksum mismatch. Turning
    // them off for the other faults leaves their detection to the decoder and the reader.
    s.checksums = fault == "checksum";
    auto images = buildCabinetSet(s);
    std::string& bytes = images[0].bytes;
    const auto& blocks = images[0].layout.dataBlocks;
    // Rounds up to blocks of 32,768 bytes. good.txt fills 46 blocks; a bad.bin of 100,000 bytes
    // takes 4.
    const size_t goodBlocks = (s.files[0].data.size() + 32767) / 32768;
    const size_t badBlocks = (size_t(badSize) + 32767) / 32768;
    QCOMPARE(blocks.size(), goodBlocks + badBlocks);
    // Offset of the block's header in the file. For 100,000 bytes the index is 46 + 4 * 2 / 3 =
    // 48, the third block of bad.bin, so intact data comes before the damage. The 8 added below
    // skips the block header, as this layout has no reserve bytes.
    const uint32_t broken = blocks[goodBlocks + badBlocks * 2 / 3];
    if (fault == "checksum")
        bytes[broken + 8 + 100] ^= 0x55;
    if (fault == "signature")
        bytes[broken + 8] = 'X';  // MSZIP blocks start with "CK"
    // Cuts the file 192 bytes into the block's data, after its 8-byte header. Headers and file
    // entries lie further forward and stay readable, so the tool still knows both files.
    if (fault == "truncated")
        bytes.resize(broken + 200);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("broken.cab").toStdString(), bytes);
    ToolRun r = runTool({"/E", "/L", tmp.filePath("out"), tmp.filePath("broken.cab")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errLines().size(), 1);
    QVERIFY2(r.errLines()[0].startsWith("brimlet-extract: bad.bin: "), r.err);
    QVERIFY(r.errLines()[0].contains("broken.cab"));
    // The good file is whole; the broken one left nothing behind, not even a temporary file.
    QCOMPARE(filesBelow(tmp.filePath("out")), QStringList{"good.txt"});
    QVERIFY(readFile(tmp.filePath("out/good.txt").toStdString()) == s.files[0].data);
    QVERIFY(r.out.contains("Extracted good.txt\n"));
    QVERIFY(r.out.contains("Extracting bad.bin\n"));
    QVERIFY(!r.out.contains("Extracted bad.bin"));
}

void TestExtractFiles::manyNamesInOneRun() {
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{Compression::None}};
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        // Spreads the files over seven destination folders, for example dir3\file3.txt for i = 3.
        std::string name = "dir" + std::to_string(i % 7) + "\\file" + std::to_string(i) + ".txt";
        CabFile f = file(name, wordy(size_t(50 + i % 300), unsigned(i)));
        f.folder = i % 3;
        s.files.push_back(f);
        // The same test on i chose the cabinet folder above, so all 1,000 names lie in folder 0
        // and nothing is asked from the other two. Upper case makes each name match without regard
        // to case, while the files are later looked up under their stored spelling.
        if (i % 3 == 0)
            names << QString::fromStdString(name).toUpper();  // 1,000 names
    }
    s.cabinetNames = {"many.cab"};
    QTemporaryDir tmp;
    writeCabinetSet(s, tmp.path().toStdString());
    // Given in reverse order: the tool still reads each folder front to back.
    std::reverse(names.begin(), names.end());
    ToolRun r = runTool(QStringList{"/L", tmp.filePath("out"), tmp.filePath("many.cab")} + names);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    QCOMPARE(filesBelow(tmp.filePath("out")).size(), 1000);
    for (int i = 0; i < 3000; i += 3) {
        const CabFile& f = s.files[size_t(i)];
        std::string path = f.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        QVERIFY2(readFile(tmp.filePath("out").toStdString() + "/" + path) == f.data, path.c_str());
    }
}

// Small files from four folders (four decompressing threads) that all go into the same few
// folders, so that the write queue has several threads making and naming files in one folder
// at once: every file arrives whole under its name, with its time and read-only bit, and no
// temporary file is left.
void TestExtractFiles::manySmallFilesInSharedFolders() {
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{Compression::None}, CabFolder{}};
    for (int i = 0; i < 4000; ++i) {
        // Runs of 50 consecutive entries share a destination folder, while i % 4 below spreads
        // them over the four cabinet folders, so the decompressing threads meet in the same place.
        // Every fifth file goes to the top. For i = 101 the name is d2\f101.txt, in cabinet folder
        // 1.
        const QString folder = i % 5 == 0 ? "" : QString("d%1\\").arg((i / 50) % 3);
        const QString name = folder + QString("f%1.txt").arg(i);
        CabFile f = file(name.toStdString(), wordy(size_t(1 + i % 700), unsigned(i)));
        f.folder = i % 4;
        // Days stop at 28, so each date is valid in any month. For i = 101 this gives 18 June
        // 2001, 05:41, and the file is read-only because 101 is a multiple of 101.
        f.date = dosDate(2001, 1 + i % 12, 1 + i % 28);
        f.time = dosTime(i % 24, i % 60, 0);
        if (i % 101 == 0)
            f.attribs = attr::ReadOnly;
        s.files.push_back(f);
    }
    s.cabinetNames = {"shared.cab"};
    QTemporaryDir tmp;
    writeCabinetSet(s, tmp.path().toStdString());
    const QString out = tmp.filePath("out");
    ToolRun r = runTool({"/Y", "/E", "/L", out, tmp.filePath("shared.cab")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), 4000);
    QStringList expected;
    for (const CabFile& f : s.files) {
        QString path = QString::fromStdString(f.name).replace('\\', '/');
        expected << path;
        QVERIFY2(readFile((out + "/" + path).toStdString()) == f.data, qPrintable(path));
        const QFileInfo info(out + "/" + path);
        // Unpacks the DOS fields: seven bits of years since 1980, four of month, five of day; then
        // hours, minutes and seconds in steps of two. 18 June 2001 is stored as 10962, which gives
        // 21, 6 and 18 again.
        const QDate day(1980 + (f.date >> 9), (f.date >> 5) & 15, f.date & 31);
        const QTime when(f.time >> 11, (f.time >> 5) & 63, (f.time & 31) * 2);
        QCOMPARE(info.lastModified(), QDateTime(day, when));
        QCOMPARE(bool(info.permissions() & QFile::WriteOwner), !(f.attribs & attr::ReadOnly));
    }
    expected.sort();
    QCOMPARE(filesBelow(out), expected);  // nothing else, hidden temporary files included
}

// MSZIP data as writers lay it out, extracted whole: block edges, history across blocks and
// across files, reserve fields, no checksums, and a folder read from the middle (names).
void TestExtractFiles::mszipLayouts_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("byName");
    for (const char* l : {"block edges", "reserve fields", "no checksums", "blocks without history",
                          "stored deflate blocks", "best compression"}) {
        QTest::newRow(l) << QString(l) << false;
        QTest::newRow(qPrintable(QString(l) + ", every other file by name")) << QString(l) << true;
    }
}

void TestExtractFiles::mszipLayouts() {
    QFETCH(QString, layout);
    QFETCH(bool, byName);
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}};
    // The first six files share folder 0. f0 fills a block exactly, f1 is empty at the edge, f2
    // and f3 together fill the second block, f4 fills two more, and f5 starts on an edge and ends
    // inside a block. Folder 1 begins with an empty file and ends with one a byte longer than a
    // block.
    const size_t sizes[] = {32768, 0, 1, 32767, 65536, 100000, 0, 5, 200000, 32769};
    int n = 0;
    for (size_t size : sizes) {
        const std::string data = n % 3 == 0 ? noise(size, unsigned(n)) : wordy(size, unsigned(n));
        // Built in steps: GCC 12 warns falsely (-Wrestrict) about "f" + to_string(n).
        std::string name = std::to_string(n);
        name.insert(0, 1, 'f');
        name += ".bin";
        CabFile f = file(name, data);
        f.folder = n < 6 ? 0 : 1;
        s.files.push_back(f);
        ++n;
    }
    // "block edges" has no branch here: it is the plain layout, tested through the file sizes
    // alone. The other rows change one property each. The reserve strings differ in length, 30, 4
    // and 9 bytes, so mixing them up would shift what is read after them.
    if (layout == "reserve fields")
        s.reserve = CabReserve{std::string(30, 'h'), "ffff", std::string(9, 'd')};
    if (layout == "no checksums")
        s.checksums = false;
    if (layout == "blocks without history")
        s.mszipDictionary = false;
    // Level 0 makes zlib store the data without compressing it, so the decoder has to handle
    // stored blocks, also for text.
    if (layout == "stored deflate blocks")
        s.zlibLevel = 0;
    if (layout == "best compression")
        s.zlibLevel = 9;
    s.cabinetNames = {"layout.cab"};
    QTemporaryDir tmp;
    writeCabinetSet(s, tmp.path().toStdString());
    QStringList args = {"/L", tmp.filePath("out"), tmp.filePath("layout.cab")};
    QStringList expected;
    for (size_t i = 0; i < s.files.size(); ++i) {
        // By name, the files with odd numbers are taken. f3 starts at byte 32,769 of its folder,
        // so the tool has to decode past f0 and f2 without writing them.
        if (!byName || i % 2 == 1) {
            expected << QString::fromStdString(s.files[i].name);
            if (byName)
                args << expected.last();
        }
    }
    if (!byName)
        args.prepend("/E");
    ToolRun r = runTool(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    expected.sort();
    QCOMPARE(filesBelow(tmp.filePath("out")), expected);
    for (const CabFile& f : s.files) {
        const QString name = QString::fromStdString(f.name);
        if (expected.contains(name))
            QVERIFY2(readFile(tmp.filePath("out/" + name).toStdString()) == f.data, f.name.c_str());
    }
}

void TestExtractFiles::destinationThroughDriveMap() {
    QTemporaryDir tmp;
    writeCabinetSet(namesCabinet(), (tmp.path() + "/cabs").toStdString());
    QDir().mkpath(tmp.filePath("Out"));
    // The way Brimlet calls the tool: everything in upper case, DOS paths.
    ToolRun r = runTool({"/Y", "/L", "D:\\OUT\\NEW", "D:\\CABS\\NAMES.CAB", "README.TXT"},
                        tmp.path(), "D=" + tmp.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(filesBelow(tmp.filePath("Out")), QStringList{"NEW/README.TXT"});
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestExtractFiles)
#include "test_extract_files.moc"
