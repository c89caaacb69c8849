// The writer's output read back by libmspack: listing, extraction, sets, checksums.
#include <fcntl.h>
#include <mspack.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "cabwriter/cab_writer.h"

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

// prefix followed by n (built by appending: GCC 12 warns wrongly about literal + string).
std::string numbered(const char* prefix, size_t n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so only a
// comparison with non-empty contents shows that the file is there.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Text that compresses, but not to nothing: words from a seeded generator.
std::string wordy(size_t n, unsigned seed) {
    static const char* words[] = {"cabinet ",   "folder ",  "MSZIP ", "block ",   "data\n",
                                  "setup.inf ", "SYSTEM\\", "0123 ",  "deflate ", "window "};
    // The same n and seed give the same text on every platform, since the standard fixes the
    // output of std::mt19937.
    std::mt19937 rng(seed);
    std::string s;
    // The longest word has 10 characters and the loop adds one only below n, so the text ends at n
    // + 9 at most and the reserved 16 spare bytes rule out a reallocation.
    s.reserve(n + 16);
    while (s.size() < n) {
        s += words[rng() % 10];
    }
    // Cuts the last word where needed, so the caller gets exactly n bytes; n = 0 gives an empty
    // string.
    s.resize(n);
    return s;
}

// Bytes that deflate can hardly shrink: each is the low 8 bits of one generator value. Compressed
// sizes stay close to n, which lets a test choose where cabinets split even with MSZIP.
std::string noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(rng());
    }
    return s;
}

// libmspack warns on stderr when it joins cabinets whose continued folder holds one file that
// ends there and one that goes on ("merged file ... not listed in both cabinets"), which the
// small split sizes here make often; the merge itself is right. This keeps the log readable.
class QuietStderr {
public:
    // Descriptor 2 belongs to the whole process, so everything written to stderr is lost while the
    // object lives. Keep its scope to the one noisy call. If /dev/null cannot be opened, stderr is
    // left as it is.
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            // dup2 puts the saved stream back on descriptor 2; the copy is then closed, or each
            // appended cabinet would use up one more descriptor.
            dup2(saved_, 2);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// One entry of libmspack's file list, copied out so that it stays valid after the Reader has
// closed its cabinets.
struct MsFile {
    std::string name;
    uint32_t length;
    int attribs;
    int year, month, day, hour, minute, second;
};

// One libmspack decompressor and the cabinets opened with it (appended into one chain).
class Reader {
public:
    // The null argument selects libmspack's own file access, so cabinets are opened by path.
    Reader() : d_(mspack_create_cab_decompressor(nullptr)) {}
    ~Reader() {
        // Closing one cabinet of an appended chain frees them all.
        if (!cabs_.empty()) {
            d_->close(d_, cabs_.front());
        }
        // Comes after the close above, which still needs the decompressor.
        mspack_destroy_cab_decompressor(d_);
    }
    // A copy would close the cabinets and destroy the decompressor twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the cabinets in order and appends each to the one before; returns the error.
    int openChain(const std::vector<CabinetImage>& set) {
        // img.name is used as a path. Sets from writeCabinetSet() carry full paths; one from
        // buildCabinetSet() has to be written out and given its path first, as corruptBlock()
        // does.
        for (const auto& img : set) {
            mscabd_cabinet* c = d_->open(d_, img.name.c_str());
            if (!c) {
                return d_->last_error(d_);
            }
            if (!cabs_.empty()) {
                QuietStderr quiet;
                // Appending merges the two file lists and joins a continued folder, so the list of
                // the first cabinet then covers the whole set. files() and extractAll() rely on
                // this and walk only that one.
                int err = d_->append(d_, cabs_.back(), c);
                if (err != MSPACK_ERR_OK) {
                    // This cabinet did not join the chain and is not in cabs_, so the destructor
                    // would not reach it.
                    d_->close(d_, c);
                    return err;
                }
            }
            cabs_.push_back(c);
        }
        return MSPACK_ERR_OK;
    }
    mscabd_cabinet* cab(size_t i) const { return cabs_.at(i); }
    // Needs at least one opened cabinet, because front() on an empty vector is undefined. A file
    // that spans several cabinets is listed once after the merge.
    std::vector<MsFile> files() const {
        std::vector<MsFile> out;
        for (mscabd_file* f = cabs_.front()->files; f; f = f->next) {
            out.push_back({f->filename, f->length, f->attribs, f->date_y, f->date_m, f->date_d,
                           f->time_h, f->time_m, f->time_s});
        }
        return out;
    }
    // Extracts every file (numbered, names may be hostile) and returns name -> contents, or
    // the first error.
    int extractAll(const fs::path& dir, std::map<std::string, std::string>& got) {
        int n = 0;
        for (mscabd_file* f = cabs_.front()->files; f; f = f->next, ++n) {
            // The name on disk comes from the position in the list, out-0, out-1 and so on, and
            // the listed name serves only as the map key. Two files of the same name would leave
            // one entry in the map, so layouts checked this way need unique names.
            fs::path out = dir / (numbered("out-", n));
            int err = d_->extract(d_, f, out.c_str());
            if (err != MSPACK_ERR_OK) {
                return err;
            }
            got[f->filename] = readAll(out);
        }
        return MSPACK_ERR_OK;
    }

private:
    mscab_decompressor* d_;
    std::vector<mscabd_cabinet*> cabs_;
};

// Checks that libmspack lists and extracts exactly what the layout holds.
void verifyWithLibmspack(const CabinetLayout& layout, const std::vector<CabinetImage>& set,
                         const fs::path& outDir) {
    Reader r;
    // A failing QCOMPARE or QVERIFY returns from this helper only, not from the test that called
    // it. A caller that goes on afterwards has to ask QTest::currentTestFailed(), as randomSets()
    // does.
    QCOMPARE(r.openChain(set), MSPACK_ERR_OK);
    auto files = r.files();
    QCOMPARE(files.size(), layout.files.size());
    // Files are matched by name, not by position, so the order in which the writer lists them is
    // free. The pointers refer into layout.files, which must not change while they are in use.
    std::map<std::string, const CabFile*> want;
    for (const auto& f : layout.files) {
        want[f.name] = &f;
    }
    for (const auto& f : files) {
        QVERIFY2(want.count(f.name), f.name.c_str());
        const CabFile& w = *want[f.name];
        QCOMPARE(f.length, static_cast<uint32_t>(w.data.size()));
        QCOMPARE(f.attribs, static_cast<int>(w.attribs));
        // libmspack hands back separate date and time fields, so they are packed again and
        // compared with the packed words of the layout. DOS time counts seconds in steps of two,
        // so a test time needs an even second, such as 58, to be read back unchanged.
        QCOMPARE(dosDate(f.year, f.month, f.day), w.date);
        QCOMPARE(dosTime(f.hour, f.minute, f.second), w.time);
    }
    std::map<std::string, std::string> got;
    QCOMPARE(r.extractAll(outDir, got), MSPACK_ERR_OK);
    for (const auto& f : layout.files) {
        QVERIFY2(got[f.name] == f.data, f.name.c_str());
    }
}

// The files add up to 434010 bytes. Leaving out headers, big.bin covers bytes 1000 to 151000 of
// the folder's data and huge.bin 174000 to 434000. With cuts near every 100000 bytes, the third
// and fourth cabinets then hold nothing but huge.bin.
CabinetLayout spanningLayout(Compression comp) {
    // About five cabinets of 100 KB: "big.bin" starts in the first and ends in the second,
    // "huge.bin" starts in the second and passes through at least one cabinet whole.
    CabinetLayout s;
    s.folders = {{comp}};
    // Stored data keeps its size whatever it holds, so text will do. With MSZIP text would shrink
    // and the set would lose cabinets, so noise is used there to keep the files spanning.
    auto data = [comp](size_t n, unsigned seed) {
        return comp == Compression::None ? wordy(n, seed) : noise(n, seed);
    };
    s.files = {
        {"first.txt", data(1000, 1)},  {"big.bin", data(150000, 2)},
        {"after.txt", data(3000, 3)},  {"SUB\\mid.txt", data(20000, 4)},
        {"huge.bin", data(260000, 5)}, {"tail.txt", data(10, 6)},
    };
    s.splitSize = 100000;
    // Six names for about five cabinets leave one spare. The names in the headers differ from the
    // file names in case only, so a test can tell which of the two was written where.
    s.cabinetNames = {"split-1.cab", "split-2.cab", "split-3.cab",
                      "split-4.cab", "split-5.cab", "split-6.cab"};
    s.headerNames = {"Split-1.CAB", "Split-2.CAB", "SPLIT-3.cab",
                     "split-4.CAB", "Split-5.CAB", "Split-6.CAB"};
    s.setId = 777;
    return s;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named x_data fills the table whose rows x()
// is run with. The two names have to stay paired.
class TestCabWriter : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void spanningSet_data();
    void spanningSet();
    void headerFields();
    void rawNamesAndUtf8Flag();
    void corruptBlock_data();
    void corruptBlock();
    void fileCountLimit();
    void splitByCount();
    void randomSets();
    void continuedFolderKeptOpen();
    void buildAndWriteAgree();
    void cabextractReadsSet();
};

void TestCabWriter::roundTrip_data() {
    // The number selects the branches in roundTrip(). Variant 1 has none of its own and shows the
    // plain MSZIP layout.
    QTest::addColumn<int>("variant");
    QTest::newRow("stored, one folder") << 0;
    QTest::newRow("MSZIP, one folder") << 1;
    QTest::newRow("MSZIP without history") << 2;
    QTest::newRow("mixed folders, interleaved") << 3;
    QTest::newRow("reserve fields") << 4;
    QTest::newRow("no checksums") << 5;
    QTest::newRow("empty files and empty folder data") << 6;
}

void TestCabWriter::roundTrip() {
    QFETCH(int, variant);
    CabinetLayout s;
    s.folders = {{variant == 0 ? Compression::None : Compression::MsZip}};
    // Sizes and dates sit at the limits: 200000 bytes need seven blocks of 32768, one file fills a
    // block exactly, and 1980 and 2107 are the first and last years that the 7 year bits of a DOS
    // date can hold. The fields are name, data, date, time and attributes, with the folder index
    // last where it is given.
    s.files = {
        {"readme.txt", wordy(5000, 1), dosDate(1996, 8, 24), dosTime(9, 50, 0), attr::Archive},
        {"SYSTEM\\foo.dll", wordy(200000, 2), dosDate(2001, 12, 31), dosTime(23, 59, 58),
         attr::ReadOnly | attr::Archive},
        {"noise.bin", noise(70000, 3), dosDate(1980, 1, 1), dosTime(0, 0, 0),
         attr::Hidden | attr::System},
        {"exactly-one-block", wordy(32768, 4), dosDate(2107, 12, 31), dosTime(12, 0, 2),
         attr::Exec},
    };
    if (variant == 2) {
        s.mszipDictionary = false;
    }
    if (variant == 3) {
        // Files 1 and 5 share the stored folder without being neighbours in the list, so the
        // writer has to gather each folder's data from scattered files.
        s.folders = {{Compression::MsZip}, {Compression::None}, {Compression::MsZip}};
        s.files[1].folder = 1;
        s.files[2].folder = 2;
        s.files.push_back({"back-in-first.txt", wordy(40000, 5)});
        s.files.push_back({"stored-too.txt", wordy(10, 6), dosDate(2000, 2, 29), 0, 0, 1});
    }
    if (variant == 4) {
        // The header, folder and block areas get different lengths, 6, 2 and 3 bytes, so mixing
        // them up would shift the offsets that libmspack reads by.
        s.reserve = CabReserve{std::string(6, 'H'), "FF", std::string(3, '\xD7')};
        s.folders = {{Compression::MsZip}, {Compression::None}};
        s.files[2].folder = 1;
    }
    if (variant == 5) {
        s.checksums = false;
    }
    if (variant == 6) {
        // Folder 1 gets only empty files and therefore has no data at all. The insert at the front
        // moves every earlier file up by one index.
        s.folders = {{Compression::MsZip}, {Compression::None}};
        s.files.push_back({"empty-in-0", ""});
        s.files.insert(s.files.begin(), {"empty-first", ""});
        s.files.push_back({"only-empty-a", "", 0, 0, 0, 1});
        s.files.push_back({"only-empty-b", "", 0, 0, 0, 1});
    }
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    QCOMPARE(set.size(), size_t(1));
    // The size the writer reports for its layout must be the size on disk.
    QCOMPARE(fs::file_size(set[0].name), uintmax_t(set[0].layout.size));
    verifyWithLibmspack(s, set, tmp.path().toStdString());
    if (variant == 5) {
        const std::string bytes = readAll(set[0].name);
        // dataBlocks holds the offset of each CFDATA header, whose first four bytes are the
        // checksum; zero there means that the block has none.
        for (uint32_t at : set[0].layout.dataBlocks) {
            QCOMPARE(getU32(bytes, at), 0u);
        }
    }
    if (variant == 4) {
        Reader r;
        QCOMPARE(r.openChain(set), MSPACK_ERR_OK);
        QCOMPARE(r.cab(0)->header_resv, 6);
        QVERIFY(r.cab(0)->flags & MSCAB_HDR_RESV);
    }
}

void TestCabWriter::spanningSet_data() {
    QTest::addColumn<int>("compression");
    QTest::newRow("stored") << int(Compression::None);
    QTest::newRow("MSZIP") << int(Compression::MsZip);
}

void TestCabWriter::spanningSet() {
    QFETCH(int, compression);
    const CabinetLayout s = spanningLayout(static_cast<Compression>(compression));
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    // With fewer than three cabinets no file could pass through one from end to end, and the check
    // on huge.bin below would have nothing to find.
    QVERIFY2(set.size() >= 3, std::to_string(set.size()).c_str());
    for (const auto& img : set) {
        // The split size may be passed by up to 16 bytes, so 100016 is the largest size accepted
        // here.
        QVERIFY(img.layout.size <= *s.splitSize + 16);
        QCOMPARE(fs::file_size(img.name), uintmax_t(img.layout.size));
    }
    // A file that spans is marked as continued on both sides, and "huge.bin" passes through
    // at least one cabinet from end to end.
    std::vector<std::string> bytes;
    for (const auto& img : set) {
        bytes.push_back(readAll(img.name));
    }
    auto nameAt = [&](size_t c, size_t i) {
        // A CFFILE entry has 16 fixed bytes and then the name, which ends at its NUL.
        const auto at = set[c].layout.fileEntries[i] + 16;
        return std::string(bytes[c].c_str() + at);
    };
    std::map<std::string, std::vector<uint16_t>> marks;
    for (size_t c = 0; c < set.size(); ++c) {
        for (size_t i = 0; i < set[c].layout.fileEntries.size(); ++i) {
            // Each name collects its folder index once per cabinet, in set order. 0xFFFE means
            // continued in the next cabinet, 0xFFFD continued from the previous one and 0xFFFF
            // both. A file over four cabinets would give FFFE, FFFF, FFFF, FFFD.
            marks[nameAt(c, i)].push_back(set[c].layout.fileFolders[i]);
        }
    }
    QCOMPARE(marks["big.bin"].size(), size_t(2));
    QCOMPARE(marks["big.bin"].front(), uint16_t(0xFFFE));
    QCOMPARE(marks["big.bin"].back(), uint16_t(0xFFFD));
    QVERIFY(std::count(marks["huge.bin"].begin(), marks["huge.bin"].end(), 0xFFFF) >= 1);
    QCOMPARE(marks["first.txt"].size(), size_t(1));
    // A split block: the first part has cbUncomp 0, in the last CFDATA of the cabinet.
    const uint32_t last = set[0].layout.dataBlocks.back();
    // cbUncomp lies at offset 6 of a CFDATA header, after the checksum (4 bytes) and cbData (2).
    // The part that finishes the block in the next cabinet carries the uncompressed size.
    QCOMPARE(getU16(bytes[0], last + 6), uint16_t(0));
    QVERIFY(getU16(bytes[1], set[1].layout.dataBlocks.front() + 6) > 0);

    verifyWithLibmspack(s, set, tmp.path().toStdString());
}

void TestCabWriter::headerFields() {
    CabinetLayout s = spanningLayout(Compression::MsZip);
    // The indexes in the set then run 4, 5, 6 and so on, which shows that the writer adds the
    // start value to the position.
    s.firstCabinetIndex = 4;
    s.diskLabels = {"Setup Disk 1", "Setup Disk 2"};
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    Reader r;
    QCOMPARE(r.openChain(set), MSPACK_ERR_OK);
    for (size_t i = 0; i < set.size(); ++i) {
        mscabd_cabinet* c = r.cab(i);
        QCOMPARE(c->set_id, uint16_t(777));
        QCOMPARE(c->set_index, uint16_t(4 + i));
        QCOMPARE(bool(c->flags & MSCAB_HDR_PREVCAB), i > 0);
        QCOMPARE(bool(c->flags & MSCAB_HDR_NEXTCAB), i + 1 < set.size());
        if (i > 0) {
            QCOMPARE(std::string(c->prevname), s.headerNames[i - 1]);
        }
        if (i + 1 < set.size()) {
            QCOMPARE(std::string(c->nextname), s.headerNames[i + 1]);
            // Only two labels are given, so later cabinets get a made-up one. The number counts
            // from 1 within this set and ignores firstCabinetIndex: at i = 1 the next cabinet is
            // the third, "DISK 3".
            QCOMPARE(std::string(c->nextinfo), i == 0 ? "Setup Disk 2" : numbered("DISK ", i + 2));
        }
        QCOMPARE(fs::path(set[i].name).filename().string(), s.cabinetNames[i]);
    }
}

void TestCabWriter::rawNamesAndUtf8Flag() {
    CabinetLayout s;
    // Later lines use positions in this list: 5 is invalid UTF-8 without the flag and 6 is valid
    // UTF-8 that gets it. The last name has 255 bytes, 256 with its NUL.
    const std::vector<std::string> names = {
        "..\\..\\x",   "/abs",           "C:\\x",           "tab\there",
        "ctl\x01\x1f", "bad\xff\xfeutf", "caf\xc3\xa9.txt", std::string(255, 'n')};
    for (size_t i = 0; i < names.size(); ++i) {
        s.files.push_back({names[i], numbered("data ", i)});
    }
    s.files[6].attribs = attr::Archive | attr::NameIsUtf8;
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    Reader r;
    QCOMPARE(r.openChain(set), MSPACK_ERR_OK);
    auto files = r.files();
    QCOMPARE(files.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        QCOMPARE(files[i].name, names[i]);
    }
    QVERIFY(files[6].attribs & MSCAB_ATTRIB_UTF_NAME);
    QVERIFY(!(files[5].attribs & MSCAB_ATTRIB_UTF_NAME));

    // A name without its NUL runs into the next entry: that entry's bytes join the name.
    s.files[0].terminateName = false;
    // Goes to a folder of its own, apart from the good cabinet.
    auto broken = writeCabinetSet(s, (tmp.path() + "/broken").toStdString());
    Reader r2;
    // libmspack may also refuse such a cabinet, which passes too. If it opens, the 7-byte name
    // runs on into the next entry, which starts with the size of "data 1": 06 00 00 00. The 6
    // joins the name and the zero after it ends it, at 8 bytes.
    if (r2.openChain(broken) == MSPACK_ERR_OK) {
        const std::string read = r2.files().front().name;
        QVERIFY(read.size() > names[0].size());
        QCOMPARE(read.substr(0, names[0].size()), names[0]);
    }
}

void TestCabWriter::corruptBlock_data() {
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("checksums");
    QTest::addColumn<int>("expected");
    // Without a checksum a changed stored byte cannot be noticed, so extraction succeeds with
    // wrong contents. MSZIP without checksums has no row, as its result would depend on what the
    // changed bit means to the decompressor.
    QTest::newRow("stored, checksum") << int(Compression::None) << true << MSPACK_ERR_CHECKSUM;
    QTest::newRow("MSZIP, checksum") << int(Compression::MsZip) << true << MSPACK_ERR_CHECKSUM;
    QTest::newRow("stored, no checksum") << int(Compression::None) << false << MSPACK_ERR_OK;
}

void TestCabWriter::corruptBlock() {
    QFETCH(int, compression);
    QFETCH(bool, checksums);
    QFETCH(int, expected);
    CabinetLayout s;
    s.folders = {{static_cast<Compression>(compression)}};
    s.files = {{"a.txt", wordy(100000, 9)}};
    s.checksums = checksums;
    auto set = buildCabinetSet(s);
    QCOMPARE(set.size(), size_t(1));
    std::string& bytes = set[0].bytes;
    // 100000 bytes make four blocks of up to 32768, so there is a second one to damage.
    const uint32_t block = set[0].layout.dataBlocks.at(1);
    // Skips the 8-byte CFDATA header, which has no reserved bytes in this layout, and flips one
    // bit in byte 100 of the block's data. The stored checksum stays as it was and no longer fits.
    bytes[block + 8 + 100] ^= 0x20;
    QTemporaryDir tmp;
    set[0].name = (tmp.path() + "/bad.cab").toStdString();
    writeFile(set[0].name, bytes);
    Reader r;
    // Opening reads only headers and lists, so the damage first shows when a file is extracted.
    QCOMPARE(r.openChain(set), MSPACK_ERR_OK);
    std::map<std::string, std::string> got;
    QCOMPARE(r.extractAll(tmp.path().toStdString(), got), expected);
}

void TestCabWriter::fileCountLimit() {
    CabinetLayout s;
    // The header counts files in 16 bits. One more than 65535 must be refused when no limit per
    // cabinet allows a split, and the test then drops one file to reach the largest count.
    s.files.resize(65536);
    for (size_t i = 0; i < s.files.size(); ++i) {
        s.files[i].name = numbered("f", i);
    }
    QVERIFY_THROWS_EXCEPTION(CabWriterError, buildCabinetSet(s));
    s.files.pop_back();
    auto set = buildCabinetSet(s);
    QCOMPARE(set.size(), size_t(1));
    // Offset 28 of the cabinet header is the file count.
    QCOMPARE(getU16(set[0].bytes, 28), uint16_t(65535));
}

void TestCabWriter::splitByCount() {
    CabinetLayout s;
    s.folders = {{Compression::MsZip}};
    for (int i = 0; i < 70000; ++i) {
        s.files.push_back({numbered("dir\\file", i) + ".txt", numbered("x", i)});
    }
    // 70000 files at this limit give 65535 in the first cabinet and 4465 in the second.
    s.maxFilesPerCabinet = 65535;
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    QCOMPARE(set.size(), size_t(2));
    QCOMPARE(set[0].layout.fileEntries.size(), size_t(65535));
    verifyWithLibmspack(s, set, tmp.path().toStdString());

    // A small limit, with files larger than a block so the cut falls inside a folder's data.
    CabinetLayout t;
    t.folders = {{Compression::None}, {Compression::MsZip}};
    for (int i = 0; i < 10; ++i) {
        t.files.push_back({numbered("t", i), wordy(50000 + i, i), 0, 0, 0, i % 2});
    }
    t.maxFilesPerCabinet = 3;
    QTemporaryDir tmp2;
    auto small = writeCabinetSet(t, tmp2.path().toStdString());
    // Ten files at three a cabinet need at least four cabinets, and the writer may not use more.
    QCOMPARE(small.size(), size_t(4));
    for (const auto& img : small) {
        QVERIFY(img.layout.fileEntries.size() <= 3);
    }
    verifyWithLibmspack(t, small, tmp2.path().toStdString());
}

// Layouts that are hard to get right by hand: many small and empty files around block and
// cabinet boundaries, several folders, small split sizes, tiny file-count limits.
void TestCabWriter::randomSets() {
    // The fixed seed makes a failing round repeatable. Adding, removing or moving a call to rng()
    // changes all the layouts that follow it.
    std::mt19937 rng(20240115);
    for (int round = 0; round < 100; ++round) {
        CabinetLayout s;
        const int folders = 1 + rng() % 3;
        for (int f = 0; f < folders; ++f) {
            s.folders.push_back({rng() % 2 ? Compression::MsZip : Compression::None});
        }
        const int files = 1 + rng() % 40;
        for (int i = 0; i < files; ++i) {
            const unsigned pick = rng() % 10;
            // Of ten picks, two give an empty file, four one below 3000 bytes and four one below
            // 90000.
            const size_t size = pick < 2 ? 0 : pick < 6 ? rng() % 3000 : rng() % 90000;
            CabFile f{numbered("r", round * 100 + i),
                      rng() % 2 ? wordy(size, rng()) : noise(size, rng())};
            // A folder may end up with no files, which the writer has to cope with as well.
            f.folder = rng() % folders;
            s.files.push_back(std::move(f));
        }
        if (rng() % 4 != 0) {
            s.splitSize = 300 + rng() % 60000;
        }
        if (rng() % 4 == 0) {
            s.maxFilesPerCabinet = 1 + rng() % 8;
        }
        if (rng() % 3 == 0) {
            s.reserve = CabReserve{"hh", std::string(rng() % 3, 'f'), std::string(rng() % 5, 'd')};
        }
        s.mszipDictionary = rng() % 2;
        QTemporaryDir tmp;
        auto set = writeCabinetSet(s, tmp.path().toStdString());
        for (const auto& img : set) {
            if (s.splitSize) {
                // Looser than in spanningSet(), because the split can be as small as 300 bytes.
                // With 40 files the allowance is 64 + 8 * 64 = 576, so such a cabinet may reach
                // 876 bytes.
                QVERIFY(img.layout.size <= *s.splitSize + 64 + 8 * (s.files.size() + 24));
            }
            if (s.maxFilesPerCabinet) {
                QVERIFY(img.layout.fileEntries.size() <=
                        std::max<size_t>(*s.maxFilesPerCabinet, s.files.size()));
            }
        }
        const std::string where = numbered("round ", round);
        verifyWithLibmspack(s, set, tmp.path().toStdString());
        // Stops at the first bad round and reports its number, which the messages from the helper
        // do not contain.
        if (QTest::currentTestFailed()) {
            QFAIL(where.c_str());
        }
    }
}

// Without restartFolderAfterSpan, files that start after the continued ones stay in the
// continued folder (index 0), as some writers lay sets out.
void TestCabWriter::continuedFolderKeptOpen() {
    CabinetLayout s = spanningLayout(Compression::MsZip);
    s.restartFolderAfterSpan = false;
    auto set = buildCabinetSet(s);
    QVERIFY(set.size() >= 3);
    const CabLayout& second = set[1].layout;
    // The first folder of the second cabinet continues big.bin and stays open, so after.txt and
    // SUB\mid.txt join it under the plain index 0 and no second folder entry is needed.
    QCOMPARE(second.folderEntries.size(), size_t(1));
    QCOMPARE(second.fileFolders.front(), uint16_t(0xFFFD));
    QVERIFY(std::count(second.fileFolders.begin(), second.fileFolders.end(), 0) >= 1);

    s.restartFolderAfterSpan = true;
    auto restarted = buildCabinetSet(s);
    // Now the continued folder ends with the spanning file and the files after it start a new one,
    // hence two entries or more.
    QVERIFY(restarted[1].layout.folderEntries.size() >= 2);
}

void TestCabWriter::buildAndWriteAgree() {
    const CabinetLayout s = spanningLayout(Compression::None);
    auto mem = buildCabinetSet(s);
    QTemporaryDir tmp;
    auto disk = writeCabinetSet(s, tmp.path().toStdString());
    QCOMPARE(mem.size(), disk.size());
    for (size_t i = 0; i < mem.size(); ++i) {
        QVERIFY(mem[i].bytes == readAll(disk[i].name));
        // A set built in memory keeps the bare names of the layout, while a written set holds
        // paths.
        QCOMPARE(mem[i].name, s.cabinetNames[i]);
    }
}

void TestCabWriter::cabextractReadsSet() {
    const QString cabextract = QStandardPaths::findExecutable("cabextract");
    if (cabextract.isEmpty()) {
        QSKIP("cabextract is not installed");
    }
    const CabinetLayout s = spanningLayout(Compression::MsZip);
    QTemporaryDir tmp;
    auto set = writeCabinetSet(s, tmp.path().toStdString());
    // cabextract follows the header names (in another case than the files) by itself.
    QProcess p;
    p.start(cabextract, {"-q", "-d", tmp.path() + "/out", QString::fromStdString(set[0].name)});
    // False if the program did not start or needs more than 60 seconds; the exit code means
    // something only once it has finished.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    for (const auto& f : s.files) {
        std::string name = f.name;
        // cabextract turns the backslashes of cabinet names into folders, so SUB\mid.txt is found
        // at out/SUB/mid.txt.
        std::replace(name.begin(), name.end(), '\\', '/');
        QVERIFY2(readAll(tmp.path().toStdString() + "/out/" + name) == f.data, name.c_str());
    }
}

// Makes a main() without a GUI, so the tests need no display. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCabWriter)
#include "test_cab_writer.moc"
