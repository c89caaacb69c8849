// The MSZIP reader on folders laid out block by block. With helper threads a folder's blocks
// are decoded before the output in front of them is known and resolved in order: the bytes
// and the errors must be those of the reader on one thread, whatever the block sizes, wherever
// the folder is read from and however many helpers there are.
#include <mspack.h>

#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "cabwriter/cab_mszip.h"
#include "cabwriter/cab_writer.h"
#include "extract_fixture.h"
#include "mspack_io.h"
#include "mszip_inflate.h"

using brimlet::tool::MszipFolder;
using brimlet::tool::MszipReader;
using brimlet::tool::OutputSink;
using extracttest::noise;
using extracttest::wordy;

namespace {

struct Block {
    size_t size;
    int level = 6;
    bool history = true;  // compressed against the 32 KB before it
};

// A folder's CFDATA blocks behind some other bytes, as a cabinet holds them.
struct LaidFolder {
    std::string bytes;
    std::string data;             // what the blocks hold
    std::vector<size_t> blockAt;  // offset of each CFDATA header
    std::vector<size_t> dataAt;   // folder offset of each block's first byte
    size_t reserve = 0;
};

LaidFolder lay(std::string data, const std::vector<Block>& blocks, size_t reserve = 0) {
    LaidFolder f{std::string(100, 'h'), std::move(data), {}, {}, reserve};
    size_t at = 0;
    for (const Block& b : blocks) {
        const std::string_view all(f.data);
        cabwriter::MsZipCompressor zip(b.level);
        const std::string packed =
            zip.compress(all.substr(at, b.size), b.history ? all.substr(0, at) : "");
        std::string header(8 + reserve, 'r');
        cabwriter::putU16(header, 4, uint16_t(packed.size()));
        cabwriter::putU16(header, 6, uint16_t(b.size));
        cabwriter::putU32(
            header, 0,
            cabwriter::cabChecksum(header.data() + 4, 4,
                                   cabwriter::cabChecksum(packed.data(), packed.size(), 0)));
        f.blockAt.push_back(f.bytes.size());
        f.dataAt.push_back(at);
        f.bytes += header + packed;
        at += b.size;
    }
    f.bytes += std::string(50, 't');
    return f;
}

std::vector<Block> sized(std::initializer_list<size_t> sizes, size_t fill, size_t total) {
    std::vector<Block> blocks;
    size_t at = 0;
    for (size_t s : sizes) {
        blocks.push_back({s});
        at += s;
    }
    for (; at < total; at += fill)
        blocks.push_back({std::min(fill, total - at)});
    return blocks;
}

// Text and noise (which deflate stores) in turns of `piece` bytes.
std::string mixed(size_t n, size_t piece) {
    std::string s;
    for (unsigned i = 0; s.size() < n; ++i)
        s += i % 2 ? noise(piece, i) : wordy(piece, i);
    s.resize(n);
    return s;
}

struct Range {
    uint64_t offset;
    uint64_t length;
};

struct Result {
    std::vector<int> codes;
    std::vector<std::string> bytes;
};

Result readRanges(const MszipFolder& folder, const std::vector<Range>& ranges, size_t helpers) {
    MszipReader reader;
    reader.setHelpers(helpers);
    OutputSink sink;
    Result r;
    for (const Range& range : ranges) {
        std::string out;
        sink.resetToMemory(&out);
        r.codes.push_back(reader.extract(folder, range.offset, range.length, sink));
        r.bytes.push_back(out);
    }
    return r;
}

// The whole folder at once, then as files one after the other, some skipped, one going back.
std::vector<Range> rangesOf(size_t total) {
    std::vector<Range> ranges{{0, total}};
    const size_t sizes[] = {1, 7, 32768, 5000, 100000, 65536, 3};
    size_t at = 0;
    for (size_t i = 0; at < total; ++i) {
        const size_t n = std::min(sizes[i % 7] + i, total - at);
        if (i % 5 != 3)
            ranges.push_back({at, n});
        at += n;
    }
    ranges.push_back({total / 3, total - total / 3});
    ranges.push_back({total - 10, 10});
    return ranges;
}

}  // namespace

class TestExtractMszip : public QObject {
    Q_OBJECT

private slots:
    void sameAsOneThread_data();
    void sameAsOneThread();
};

void TestExtractMszip::sameAsOneThread_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("layout");
    const char* layouts[] = {
        "text",          "small blocks first", "tiny blocks", "stored mixed in",
        "level 0 and 9", "no history",         "reserve"};
    for (const char* l : layouts)
        QTest::newRow(l) << QString() << QString(l);
    const char* faults[] = {"bad checksum",    "no CK",     "bad deflate data",
                            "block too large", "cut short", "fewer blocks than data"};
    for (const char* f : faults) {
        QTest::newRow(qPrintable(QString(f) + ", text")) << QString(f) << "text";
        QTest::newRow(qPrintable(QString(f) + ", tiny blocks")) << QString(f) << "tiny blocks";
    }
}

void TestExtractMszip::sameAsOneThread() {
    QFETCH(QString, fault);
    QFETCH(QString, layout);
    LaidFolder f;
    if (layout == "text") {
        f = lay(wordy(1500000, 1), sized({}, 32768, 1500000));
    } else if (layout == "small blocks first") {
        // The first blocks' history is shorter than 32 KB and spans several blocks.
        f = lay(wordy(900000, 2), sized({1, 100, 5000, 20, 30000, 7000, 0, 2}, 32768, 900000));
    } else if (layout == "tiny blocks") {
        // Many blocks to a chunk; windows that reach across several chunks.
        f = lay(wordy(300000, 3), sized({}, 97, 300000));
    } else if (layout == "stored mixed in") {
        f = lay(mixed(1200000, 20000), sized({}, 32768, 1200000));
    } else if (layout == "level 0 and 9") {
        std::vector<Block> blocks = sized({}, 32768, 1000000);
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].level = i % 3 == 0 ? 0 : 9;
        f = lay(wordy(1000000, 4), blocks);
    } else if (layout == "no history") {
        std::vector<Block> blocks = sized({}, 32768, 800000);
        for (Block& b : blocks)
            b.history = false;
        f = lay(wordy(800000, 5), blocks);
    } else if (layout == "reserve") {
        f = lay(mixed(700000, 3000), sized({}, 32768, 700000), 9);
    }
    const size_t broken = f.blockAt.size() * 3 / 5;  // a block in the middle
    uint16_t blocks = uint16_t(f.blockAt.size());
    const size_t at = f.blockAt[broken];
    const size_t data = at + 8 + f.reserve;
    if (fault == "bad checksum")
        f.bytes[data + 5] ^= 0x40;
    if (fault == "no CK")
        f.bytes[data + 1] = 'X';
    if (fault == "bad deflate data") {
        f.bytes[data + 2] |= 0x06;  // block type 3, which does not exist
        cabwriter::putU32(f.bytes, at, 0);
    }
    if (fault == "block too large")
        cabwriter::putU16(f.bytes, at + 6, 40000);
    if (fault == "cut short")
        f.bytes.resize(data + 3);
    if (fault == "fewer blocks than data")
        blocks = uint16_t(broken);
    QTemporaryDir tmp;
    const std::string path = tmp.filePath("folder.bin").toStdString();
    cabwriter::writeFile(path, f.bytes);
    const MszipFolder folder{&f, path, 100, blocks, uint8_t(f.reserve)};
    const std::vector<Range> ranges = rangesOf(f.data.size());

    const Result one = readRanges(folder, ranges, 0);
    // The reference itself: whole where the data is sound, failing only for ranges that
    // reach the broken block.
    for (size_t i = 0; i < ranges.size(); ++i) {
        const bool reaches =
            !fault.isEmpty() && ranges[i].offset + ranges[i].length > f.dataAt[broken];
        QCOMPARE(one.codes[i] != MSPACK_ERR_OK, reaches);
        if (!reaches)
            QVERIFY(one.bytes[i] == f.data.substr(ranges[i].offset, ranges[i].length));
    }
    for (size_t helpers : {1, 2, 5}) {
        const Result many = readRanges(folder, ranges, helpers);
        for (size_t i = 0; i < ranges.size(); ++i) {
            const QByteArray where = QString("%1 helpers, range %2").arg(helpers).arg(i).toUtf8();
            QVERIFY2(many.codes[i] == one.codes[i], where);
            QVERIFY2(many.bytes[i] == one.bytes[i], where);
        }
    }
}

QTEST_GUILESS_MAIN(TestExtractMszip)
#include "test_extract_mszip.moc"
