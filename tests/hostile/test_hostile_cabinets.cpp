// brimlet-extract on hostile and broken cabinets made by the cabinet writer and patched: for
// every case the listing and the extraction of everything end with the status expected, every
// message line is the tool's own and names what is concerned, nothing is written outside the
// destination and the destination holds only whole files that were allowed (no temporary
// files, no half-written file under its real name).
//
// Names the file system would take apart (.., separators, drives) are covered by
// test_extract_safety; bad checksums and a cabinet cut inside the data by test_extract_files;
// a missing part of a set by test_extract_sets. This suite covers the headers that lie.
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "brimlet-extract/extract_fixture.h"

using namespace cabwriter;
using namespace cabwriter::fields;
using namespace extracttest;

namespace {

using Images = std::vector<CabinetImage>;

// Drives brimlet-extract through a table of damaged cabinets, each row being one Case. A row
// starts from baseLayout, changes the writer's input with layout, and once the cabinets are built
// changes their bytes with patch. brokenCabinets then writes the images to a temporary folder,
// lists them, extracts them, and holds both runs against the row's exit codes, message fragment
// and file names. The two exit codes are separate because a damaged entry can be left out of a
// listing that succeeds and still make the extraction fail.
struct Case {
    const char* name;
    std::function<void(CabinetLayout&)> layout;  // changes to the writer's input
    std::function<void(Images&)> patch;          // changes to the bytes written
    int listExit;
    int extractExit;
    QString fragment;     // in the error text of a failing run; with status 0, a warning
    QStringList allowed;  // what the destination may hold after /E /A (sorted)
    QStringList listed;   // names listed with /D /A (empty: not checked)
};

// Three files: two in an MSZIP folder, one in a second folder.
CabinetLayout baseLayout() {
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}};
    s.files = {file("one.txt", wordy(40000, 1)), file("two.txt", "second file"),
               file("three.bin", noise(5000, 3))};
    // The other two files stay in folder 0, so three.bin is alone in folder 1. Rows that damage
    // folderEntries[1] rely on this: they may lose three.bin and must still deliver the other two.
    s.files[2].folder = 1;
    s.cabinetNames = {"cab.cab"};
    return s;
}

// Three cabinets of a set, one file (and folder) in each.
void asSet(CabinetLayout& s) {
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{}};
    s.files = {file("a.txt", "aaaa"), file("b.txt", "bbbb"), file("c.txt", "cccc")};
    s.files[1].folder = 1;
    s.files[2].folder = 2;
    // One file per cabinet splits the set into three, and since every file has a folder of its
    // own, no folder runs on from one cabinet to the next.
    s.maxFilesPerCabinet = 1;
    s.cabinetNames = {"set_01.cab", "set_02.cab", "set_03.cab"};
}

std::string& first(Images& im) {
    return im[0].bytes;
}

const QStringList kAll = {"one.txt", "three.bin", "two.txt"};

std::vector<Case> cases() {
    const auto none = [](CabinetLayout&) {};
    const auto keep = [](Images&) {};
    std::vector<Case> c;
    // Broken headers: not a cabinet at all.
    c.push_back({"header cut after 20 bytes",
                 none,
                 [](Images& im) { first(im).resize(20); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    c.push_back({"header cut after the fixed part",
                 none,
                 [](Images& im) { first(im).resize(36); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    // A folder entry takes 8 bytes; keeping 3 of the second leaves the first whole and cuts inside
    // the table.
    c.push_back({"header cut inside the folder entries",
                 none,
                 [](Images& im) { first(im).resize(im[0].layout.folderEntries[1] + 3); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    c.push_back({"bad signature",
                 none,
                 [](Images& im) { first(im)[kSignature + 3] = 'G'; },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    // Both runs must succeed with all three files although this offset points far past the end, so
    // the entries have to be found without relying on it.
    c.push_back({"file table beyond the end", none,
                 [](Images& im) { putU32(first(im), kCoffFiles, 0x7fff0000); }, 0, 0, "", kAll,
                 kAll});
    c.push_back({"no folders, files point at folder 0",
                 none,
                 [](Images& im) { putU16(first(im), kCFolders, 0); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    c.push_back({"no files",
                 none,
                 [](Images& im) { putU16(first(im), kCFiles, 0); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    // Counts that lie.
    c.push_back({"more files than the table holds",
                 none,
                 [](Images& im) { putU16(first(im), kCFiles, 60000); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    // The third entry is still in the bytes but no longer counted, so three.bin disappears without
    // an error.
    c.push_back({"fewer files than the table holds",
                 none,
                 [](Images& im) { putU16(first(im), kCFiles, 2); },
                 0,
                 0,
                 "",
                 {"one.txt", "two.txt"},
                 {"one.txt", "two.txt"}});
    // Forty entries of 8 bytes would reach 304 bytes past the two real ones, into the file table,
    // and the whole cabinet must be refused.
    c.push_back({"more folders than there are",
                 none,
                 [](Images& im) { putU16(first(im), kCFolders, 40); },
                 1,
                 1,
                 "cab.cab",
                 {},
                 {}});
    c.push_back({"cabinet size that lies", none,
                 [](Images& im) { putU32(first(im), kCbCabinet, 0xffffffff); }, 0, 0, "", kAll,
                 kAll});
    // File entries that point nowhere.
    c.push_back({"file in a folder that does not exist",
                 none,
                 [](Images& im) { putU16(first(im), im[0].layout.fileEntries[2] + kIFolder, 9); },
                 0,
                 1,
                 "three.bin (in cab.cab): its entry names folder index 9",
                 {"one.txt", "two.txt"},
                 {"one.txt", "two.txt"}});
    c.push_back({"file beyond the end of its folder",
                 none,
                 [](Images& im) {
                     // The start offset is about 16 million in a folder of some 40 thousand bytes.
                     // Only two.txt may be dropped; one.txt shares the folder and must survive.
                     putU32(first(im), im[0].layout.fileEntries[1] + kUoffFolderStart, 0x00fffff0);
                 },
                 0,
                 1,
                 "two.txt",
                 {"one.txt", "three.bin"},
                 {"one.txt", "three.bin"}});
    c.push_back(
        {"file longer than its folder",
         none,
         [](Images& im) { putU32(first(im), im[0].layout.fileEntries[2] + kCbFile, 1 << 30); },
         0,
         1,
         "three.bin",
         {"one.txt", "two.txt"},
         {"one.txt", "two.txt"}});
    c.push_back({"folder data beyond the end",
                 none,
                 [](Images& im) {
                     putU32(first(im), im[0].layout.folderEntries[1] + kCoffCabStart, 0x7fff0000);
                 },
                 0,
                 1,
                 "its folder's data would start at byte",
                 {"one.txt", "two.txt"},
                 {"one.txt", "two.txt"}});
    // The headers and the file table stay whole and the data is gone, so the listing ends with 0
    // while the extraction fails and leaves nothing, not even empty files.
    c.push_back({"cut right after the file table",
                 none,
                 [](Images& im) { first(im).resize(im[0].layout.dataBlocks[0]); },
                 0,
                 1,
                 "beyond the end of cab.cab",
                 {},
                 {}});
    // Names.
    c.push_back({"last name without a terminator",
                 [](CabinetLayout& s) { s.files[2].terminateName = false; },
                 keep,
                 0,
                 0,
                 "",
                 {"one.txt", "three.bin*", "two.txt"},
                 {}});
    c.push_back({"name of 255 bytes",
                 [](CabinetLayout& s) { s.files[1].name = std::string(255, 'n'); },
                 keep,
                 0,
                 0,
                 "",
                 {QString(255, 'n'), "one.txt", "three.bin"},
                 {}});
    // One byte more than the row above. The longest name accepted has 255 bytes, so the two rows
    // pin both sides of the limit.
    c.push_back({"name of 256 bytes",
                 [](CabinetLayout& s) { s.files[1].name = std::string(256, 'n'); },
                 keep,
                 0,
                 1,
                 "(in cab.cab): its entry has a name of more than 255 bytes",
                 {"one.txt", "three.bin"},
                 {"one.txt", "three.bin"}});
    c.push_back({"name of 300 bytes",
                 [](CabinetLayout& s) { s.files[1].name = std::string(300, 'n'); },
                 keep,
                 0,
                 1,
                 "(in cab.cab): its entry has a name of more than 255 bytes",
                 {"one.txt", "three.bin"},
                 {"one.txt", "three.bin"}});
    // Each control character must come out as one question mark, which keeps the name on a single
    // line of the listing.
    c.push_back({"TAB, CR and LF in a name",
                 [](CabinetLayout& s) { s.files[1].name = "a\tb\rc\nd.txt"; },
                 keep,
                 0,
                 0,
                 "",
                 {"a?b?c?d.txt", "one.txt", "three.bin"},
                 {"a?b?c?d.txt", "one.txt", "three.bin"}});
    c.push_back({"invalid UTF-8 with the UTF-8 flag",
                 [](CabinetLayout& s) {
                     // 0xFF cannot occur in UTF-8, and 0xC3 needs a continuation byte where a
                     // parenthesis follows, so the name is invalid in two ways.
                     s.files[1].name = "bad\xff\xc3(.txt";
                     s.files[1].attribs |= attr::NameIsUtf8;
                 },
                 keep,
                 0,
                 0,
                 "",
                 {},
                 {}});
    // Compressed data.
    c.push_back({"garbage after the MSZIP signature",
                 [](CabinetLayout& s) { s.checksums = false; },
                 [](Images& im) {
                     // Checksums are off for this row; otherwise the changed bytes could be
                     // refused before they reached the decompressor.
                     std::string& b = first(im);
                     // The last data block belongs to the last folder, so the damage reaches
                     // three.bin and no other file.
                     const uint32_t block = im[0].layout.dataBlocks.back();
                     // Skips the 8-byte block header and the 2-byte MSZIP signature, so the block
                     // still looks like MSZIP and fails only on its contents.
                     for (uint32_t i = block + 8 + 2; i < b.size(); ++i)
                         b[i] = char(i * 37 + 11);
                 },
                 0,
                 1,
                 "three.bin",
                 {"one.txt", "two.txt"},
                 kAll});
    c.push_back({"MSZIP data read as LZX",
                 none,
                 [](Images& im) {
                     // The low four bits give the method, 3 for LZX. A listing needs no
                     // decompression, so all three names are still expected there.
                     putU16(first(im), im[0].layout.folderEntries[1] + kTypeCompress, 0x1503);
                 },
                 0,
                 1,
                 "three.bin",
                 {"one.txt", "two.txt"},
                 kAll});
    c.push_back({"unknown compression",
                 none,
                 [](Images& im) {
                     putU16(first(im), im[0].layout.folderEntries[1] + kTypeCompress, 0x0007);
                 },
                 0,
                 1,
                 "three.bin",
                 {"one.txt", "two.txt"},
                 kAll});
    // Sets.
    c.push_back({"a part that belongs to another set",
                 asSet,
                 [](Images& im) { putU16(im[1].bytes, kSetId, 0x1111); },
                 1,
                 1,
                 "set_02.cab: belongs to another cabinet set than set_01.cab",
                 {"a.txt"},
                 {"a.txt"}});
    c.push_back({"parts swapped on disk",
                 asSet,
                 [](Images& im) { std::swap(im[1].bytes, im[2].bytes); },
                 1,
                 1,
                 "set_02.cab: is cabinet 3 of its set, not a neighbour of set_01.cab",
                 {"a.txt"},
                 {"a.txt"}});
    c.push_back({"a part that names itself as next",
                 [](CabinetLayout& s) {
                     asSet(s);
                     // The first cabinet takes its successor's name from the second entry, so
                     // set_01.cab points to itself while the files on disk keep their usual names.
                     s.headerNames = {"set_01.cab", "set_01.cab", "set_03.cab"};
                 },
                 keep,
                 1,
                 1,
                 "set_01.cab: the cabinet set loops back",
                 {"a.txt"},
                 {"a.txt"}});
    // The stored number counts from 0: the second part should carry 1, and 7 is reported as
    // cabinet 8.
    c.push_back({"a part with the wrong number in the set",
                 asSet,
                 [](Images& im) { putU16(im[1].bytes, kICabinet, 7); },
                 1,
                 1,
                 "set_02.cab: is cabinet 8 of its set",
                 {"a.txt"},
                 {"a.txt"}});
    return c;
}

}  // namespace

class TestHostileCabinets : public QObject {
    Q_OBJECT

private slots:
    void brokenCabinets_data();
    void brokenCabinets();
};

// Rows carry just an index into cases(); the test slot builds the table again and looks the Case
// up, so the table's order must be the same on every call.
void TestHostileCabinets::brokenCabinets_data() {
    QTest::addColumn<int>("index");
    const auto all = cases();
    for (size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << int(i);
}

void TestHostileCabinets::brokenCabinets() {
    QFETCH(int, index);
    // Copied out, because the vector is a temporary that is gone at the end of this statement.
    const Case k = cases()[size_t(index)];
    CabinetLayout layout = baseLayout();
    k.layout(layout);
    Images images = buildCabinetSet(layout);
    // Has to follow the build: many patches find their targets through the offsets in im.layout,
    // which belong to the finished image.
    k.patch(images);

    QTemporaryDir tmp;  // <tmp>/cabs holds the cabinets, <tmp>/a/dest is the destination
    QVERIFY(QDir().mkpath(tmp.filePath("cabs")));
    for (const CabinetImage& im : images)
        writeFile(tmp.filePath("cabs/" + QString::fromStdString(im.name)).toStdString(), im.bytes);
    // Two levels down, so that a name climbing out by one or two folders still lands below tmp and
    // shows in entriesBelow.
    const QString dest = tmp.filePath("a/dest");
    QVERIFY(QDir().mkpath(dest));
    const QString cab = tmp.filePath("cabs/" + QString::fromStdString(images[0].name));
    const QStringList before = entriesBelow(tmp.path());

    // A failed check returns from this lambda and not from the test, so the row is marked failed
    // and the remaining steps still run.
    auto checkMessages = [&](const ToolRun& r, int expected) {
        QVERIFY2(r.exitCode == expected,
                 qPrintable(QString("exit %1, stderr: %2").arg(r.exitCode).arg(r.err)));
        if (expected == 0) {
            // Names that are skipped or damaged are still reported, as warnings.
            if (k.listExit == 0 && k.extractExit == 0) {
                // Warnings are checked only where both runs are expected to succeed. An empty
                // fragment is contained in any text, so the next line asks for an empty stderr in
                // that case; with a fragment, the warning has to appear.
                QVERIFY2(QString::fromUtf8(r.err).contains(k.fragment), r.err);
                QVERIFY2(!k.fragment.isEmpty() || r.err.isEmpty(), r.err);
            }
            return;
        }
        QVERIFY2(!r.errLines().isEmpty(), "no message");
        for (const QString& line : r.errLines())
            QVERIFY2(line.startsWith("brimlet-extract: "), qPrintable(line));
        QVERIFY2(QString::fromUtf8(r.err).contains(k.fragment), r.err);
    };

    const ToolRun listing = runTool({"/D", "/A", cab}, dest);
    checkMessages(listing, k.listExit);
    if (!k.listed.isEmpty()) {
        QStringList names;
        for (const ListedCabinet& c : convertListing(listing.out))
            names += c.files;
        names.sort();
        QCOMPARE(names, k.listed);
    }
    QCOMPARE(entriesBelow(tmp.path()), before);

    const ToolRun extraction = runTool({"/E", "/A", "/L", dest, cab}, dest);
    checkMessages(extraction, k.extractExit);
    QStringList outside = entriesBelow(tmp.path());
    // The trailing slash matters: a/dest itself stays in the list, as it is in before, and only
    // its contents are taken out.
    outside.removeIf([](const QString& e) { return e.startsWith("a/dest/"); });
    QCOMPARE(outside, before);
    const QStringList written = entriesBelow(dest);
    if (QByteArray(k.name) == "invalid UTF-8 with the UTF-8 flag") {
        // Whatever the name became, it is one plain file of the destination.
        QCOMPARE(written.size(), 3);
        QVERIFY(written.contains("one.txt") && written.contains("three.bin"));
    } else {
        // "name*": a name that ran on into the bytes after it.
        QStringList seen = written;
        // Works on a copy, as the contents check below needs the real names. A name such as
        // three.bin followed by stray bytes is replaced by three.bin*, which lets the row without
        // a terminator state an exact list.
        for (QString& w : seen) {
            for (const QString& a : k.allowed) {
                if (a.endsWith('*') && w.startsWith(a.chopped(1)))
                    w = a;
            }
        }
        QCOMPARE(seen, k.allowed);
    }
    // What was written is whole.
    for (const CabFile& f : layout.files) {
        const QString path = dest + '/' + QString::fromStdString(f.name);
        // Files that were left out or written under a changed name, such as a?b?c?d.txt, are not
        // compared here.
        if (written.contains(QString::fromStdString(f.name)))
            QVERIFY(readFile(path.toStdString()) == f.data);
    }
}

QTEST_GUILESS_MAIN(TestHostileCabinets)
#include "test_hostile_cabinets.moc"
