// The tool's one reading of a cabinet header: the raw header parsed from the bytes read once,
// and libmspack reading its header from those same bytes. Each case is a small cabinet from
// the writer, sound or damaged; the entries the raw header marks readable must be the ones
// libmspack keeps, in its order, whether libmspack reads the file or the bytes.
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "extract_fixture.h"
#include "mspack_io.h"
#include "mspack_workarounds.h"
#include "raw_header.h"

using namespace cabwriter;
using cabwriter::fields::kIFolder;
using namespace extracttest;
using brimlet::tool::Decompressor;
using brimlet::tool::OpenCabinet;
using brimlet::tool::RawHeader;

namespace {

// The bytes of one cabinet of a case.
using Maker = std::function<std::string()>;

std::vector<CabFile> files(std::initializer_list<std::string> names) {
    std::vector<CabFile> out;
    unsigned seed = 1;
    for (const std::string& n : names) {
        out.push_back(file(n, wordy(300 + 40 * seed, seed)));
        ++seed;
    }
    return out;
}

Maker plain(std::vector<CabFile> fs, std::function<void(CabinetLayout&)> shape = {}) {
    return [fs, shape] {
        CabinetLayout s;
        s.files = fs;
        if (shape)
            shape(s);
        return buildCabinet(s);
    };
}

// The cabinet at `index` of a set whose one file spans all three.
Maker ofSet(size_t index, bool emptyLabels) {
    return [index, emptyLabels] {
        CabinetLayout s;
        s.files = {file("a.txt", noise(3000, 1)), file("big.bin", noise(90000, 2)),
                   file("z.txt", noise(3000, 3))};
        s.splitSize = 40000;
        s.emptyDiskLabels = emptyLabels;
        auto set = buildCabinetSet(s);
        return set.at(index).bytes;
    };
}

// The entry `entry` of a cabinet given folder index `folder`.
Maker withFolder(Maker make, size_t entry, uint16_t folder) {
    return [make, entry, folder] {
        std::string bytes = make();
        const uint32_t filesAt = getU32(bytes, 16);
        size_t at = filesAt;
        for (size_t i = 0; i < entry; ++i)
            at = bytes.find('\0', at + 16) + 1;
        putU16(bytes, at + kIFolder, folder);
        return bytes;
    };
}

// "name offset length attributes" of each entry libmspack kept.
QStringList listOf(const OpenCabinet& cab) {
    QStringList out;
    for (mscabd_file* f = cab ? cab.get()->files : nullptr; f; f = f->next) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QString::fromLatin1(f->filename), QString::number(f->offset),
                        QString::number(f->length), QString::number(f->attribs));
    }
    return out;
}

// libmspack's reading, as the tool opens a cabinet: salvaged where it refuses entries, from
// the file or from the raw header's bytes.
QStringList libmspackList(const std::string& path, const RawHeader& raw, bool fromBytes) {
    Decompressor cabd;
    if (fromBytes)
        cabd.setHeaderBytes(path, raw.bytes.data(), raw.bytes.loaded());
    OpenCabinet cab = cabd.open(path);
    if (!cab && cabd.lastError() == MSPACK_ERR_DATAFORMAT)
        cab = brimlet::tool::openSalvaged(cabd, path, raw.nameSkips);
    return listOf(cab);
}

QStringList readableOf(const RawHeader& raw) {
    QStringList out;
    for (const auto& e : raw.entries) {
        if (e.readable()) {
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromLatin1(raw.name(e).data(), qsizetype(raw.name(e).size())),
                            QString::number(e.offset), QString::number(e.length),
                            QString::number(e.attribs));
        }
    }
    return out;
}

// How the entry of e's offset, length and name that `in` finds goes on: "<", ">", "<>", or
// "" (not at all, or none found: the set asks no more).
QString spanMarks(const RawHeader& in, const RawHeader& of, const brimlet::tool::RawEntry& e) {
    const std::string n(of.name(e));
    const auto* found = in.findSame(e.offset, e.length, n.c_str());
    if (!found)
        return {};
    return QString(found->fromPrevious() ? "<" : "") + (found->toNext() ? ">" : "");
}

std::string name(char c, size_t n) {
    return std::string(n, c);
}

}  // namespace

Q_DECLARE_METATYPE(Maker)

class TestExtractHeader : public QObject {
    Q_OBJECT

private slots:
    void readOnce_data();
    void readOnce();
    void compactKeepsTheFirstOfAKey();
    void libmspackReadsTheBytes();
};

void TestExtractHeader::readOnce_data() {
    QTest::addColumn<Maker>("make");
    QTest::addColumn<int>("readable");
    QTest::addColumn<QStringList>("faults");  // of the entries libmspack drops, in order
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("continued");  // an entry comes from the previous cabinet

    QTest::newRow("sound") << plain(files({"one.txt", "sub\\two.txt", "three.dat"})) << 3
                           << QStringList() << 0 << false;
    std::vector<CabFile> many;
    for (int i = 0; i < 12000; ++i)
        many.push_back(file("folder\\entry" + std::to_string(i) + ".txt", "x"));
    QTest::newRow("a header read in several steps")
        << plain(many) << 12000 << QStringList() << 0 << false;
    QTest::newRow("reserve fields") << plain(files({"a.txt", "b.txt"}), [](CabinetLayout& s) {
        s.reserve = CabReserve{std::string(20, 'h'), std::string(7, 'f'), std::string(3, 'd')};
    }) << 2 << QStringList() << 0 << false;
    QTest::newRow("first of a set") << ofSet(0, false) << 2 << QStringList() << 0 << false;
    QTest::newRow("middle of a set") << ofSet(1, false) << 1 << QStringList() << 0 << true;
    QTest::newRow("empty disk labels") << ofSet(2, true) << 2 << QStringList() << 0 << true;
    // libmspack reads the entry after an empty name from 256 bytes on: the last one has none.
    QTest::newRow("an empty name") << plain(files({"a.txt", "b.txt", ""})) << 2
                                   << QStringList{"has an empty name"} << 0 << false;
    QTest::newRow("a folder index the cabinet lacks")
        << withFolder(plain(files({"a.txt", "b.txt", "c.txt"})), 1, 9) << 2
        << QStringList{"names folder index 9, but the cabinet has 1 folder"} << 0 << false;
    QTest::newRow("a name of 300 bytes")
        << plain(files({"a.txt", name('L', 300), "c.txt", "d.txt"})) << 3
        << QStringList{"has a name of more than 255 bytes"} << 0 << false;
    // The entries after it lie past the most a sound header of these counts can take.
    QTest::newRow("a name of 6,000 bytes")
        << plain(files({"a.txt", name('M', 6000), "c.txt", "d.txt"})) << 3
        << QStringList{"has a name of more than 255 bytes"} << 0 << false;
    QTest::newRow("a long name, then damage")
        << withFolder(plain(files({"a.txt", name('N', 400), "c.txt", "d.txt"})), 3, 7) << 1
        << QStringList{"has a name of more than 255 bytes, and the header is damaged after it: "
                       "2 entries after it cannot be read"}
        << 2 << false;
}

void TestExtractHeader::readOnce() {
    QFETCH(Maker, make);
    QFETCH(int, readable);
    QFETCH(QStringList, faults);
    QFETCH(int, lost);
    QFETCH(bool, continued);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = (dir.path() + "/case.cab").toStdString();
    const std::string bytes = make();
    writeFile(path, bytes);

    std::string why;
    const auto raw = brimlet::tool::readRawHeader(path, 0, true, &why);
    QVERIFY2(raw, why.c_str());
    QStringList gotFaults;
    for (const auto& e : raw->entries) {
        if (!e.readable())
            gotFaults << QString::fromStdString(raw->faultText(e));
    }
    QCOMPARE(gotFaults.join(" / "), faults.join(" / "));
    QCOMPARE(int(raw->lostEntries), lost);
    QCOMPARE(raw->continuesFromPrevious(), continued);
    // What was kept is the file's own bytes.
    QVERIFY(raw->bytes.loaded() <= bytes.size());
    QVERIFY(std::memcmp(raw->bytes.data(), bytes.data(), raw->bytes.loaded()) == 0);

    const QStringList kept = readableOf(*raw);
    QCOMPARE(kept.size(), readable);
    // Read as the tool reads a cabinet: the entries after libmspack, on from the bytes
    // loaded for it.
    auto later = brimlet::tool::readRawHeader(path, 0, false);
    QVERIFY(later);
    QVERIFY(later->entries.empty());
    QVERIFY(brimlet::tool::readRawEntries(*later));
    QCOMPARE(readableOf(*later), kept);
    QCOMPARE(int(later->lostEntries), lost);
    QCOMPARE(libmspackList(path, *raw, false), kept);
    QCOMPARE(libmspackList(path, *raw, true), kept);

    // Compacted, it answers every question the set asks as before, without the bytes.
    auto compacted = brimlet::tool::readRawHeader(path, 0, true);
    QVERIFY(compacted);
    RawHeader& small = *compacted;
    small.compact();
    QCOMPARE(small.bytes.loaded(), size_t(0));
    QCOMPARE(small.continuesFromPrevious(), continued);
    QCOMPARE(small.lostEntries, raw->lostEntries);
    QStringList smallFaults;
    for (const auto& e : small.entries) {
        if (!e.readable())
            smallFaults << QString::fromStdString(small.faultText(e));
    }
    QCOMPARE(smallFaults, gotFaults);
    for (const auto& e : raw->entries)
        QCOMPARE(spanMarks(small, *raw, e), spanMarks(*raw, *raw, e));
}

// A file found twice with one offset, length and name: the first record is the one that
// counts, also when only a later one goes on from the previous cabinet.
void TestExtractHeader::compactKeepsTheFirstOfAKey() {
    RawHeader raw;
    auto add = [&raw](uint32_t offset, uint16_t folder, const std::string& name) {
        brimlet::tool::RawEntry e;
        e.offset = offset;
        e.length = 10;
        e.folderIndex = folder;
        e.nameAt = uint32_t(raw.bytes.loaded());
        e.nameSize = uint16_t(name.size());
        raw.bytes.append(name);
        raw.entries.push_back(e);
    };
    add(0, 0, "twice.txt");
    add(0, 0xFFFD, "twice.txt");  // the same file again, marked as continued
    add(0, 0xFFFD, "once.txt");
    add(10, 0, "plain.txt");
    add(20, 0xFFFE, "goes-on.txt");
    raw.compact();
    QCOMPARE(raw.entries.size(), size_t(4));  // plain.txt goes
    const auto* twice = raw.findSame(0, 10, "twice.txt");
    QVERIFY(twice && !twice->fromPrevious());
    const auto* once = raw.findSame(0, 10, "once.txt");
    QVERIFY(once && once->fromPrevious());
    QVERIFY(!raw.findSame(10, 10, "plain.txt"));
    const auto* next = raw.findSame(20, 10, "goes-on.txt");
    QVERIFY(next && next->toNext());
}

// libmspack takes the header from the bytes given, and what lies past them from the file.
void TestExtractHeader::libmspackReadsTheBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = (dir.path() + "/case.cab").toStdString();
    writeFile(path, plain(files({"one.txt", "two.txt", "six.txt"}))());
    auto raw = brimlet::tool::readRawHeader(path, 0, true);
    QVERIFY(raw);
    std::string changed(reinterpret_cast<const char*>(raw->bytes.data()), raw->bytes.loaded());
    changed.replace(changed.find("two.txt"), 7, "TWO.TXT");
    for (size_t given : {changed.size(), changed.find("TWO.TXT") + 7, size_t(36)}) {
        Decompressor cabd;
        cabd.setHeaderBytes(path, reinterpret_cast<const unsigned char*>(changed.data()), given);
        const QStringList names = listOf(cabd.open(path));
        QCOMPARE(names.size(), 3);
        const bool fromBytes = given > changed.find("TWO.TXT");
        QVERIFY2(names[1].startsWith(fromBytes ? "TWO.TXT " : "two.txt "),
                 qPrintable(names.join(", ")));
        // Another cabinet's name: its own file.
        cabd.setHeaderBytes(path + ".other", reinterpret_cast<const unsigned char*>(changed.data()),
                            changed.size());
        QVERIFY(listOf(cabd.open(path))[1].startsWith("two.txt "));
    }
}

QTEST_GUILESS_MAIN(TestExtractHeader)
#include "test_extract_header.moc"
