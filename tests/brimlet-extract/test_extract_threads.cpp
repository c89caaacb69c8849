// One MSZIP folder extracted on one CPU, two, four and all of them. Given CPUs to spare, the
// tool decodes a folder's blocks on several threads before the output in front of each is
// known and resolves them in order; on one CPU it reads the folder as it always did. Every
// run must write the same files, byte for byte, and report the same errors.
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

namespace {

using Tree = std::map<QString, std::string>;  // file below the destination -> its bytes

Tree treeBelow(const QString& dir) {
    Tree tree;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(dir).relativeFilePath(path)] = readFile(path.toStdString());
    }
    return tree;
}

QStringList sortedLines(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// One MSZIP folder of files of the sizes given, text or (every `noiseEvery`th) noise.
CabinetLayout oneFolder(const std::vector<size_t>& sizes, size_t noiseEvery = 0) {
    CabinetLayout s;
    s.folders = {CabFolder{}};
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string name = std::to_string(i);
        name.insert(0, i % 2 ? "d\\f" : "f");
        const bool isNoise = noiseEvery > 0 && i % noiseEvery == 0;
        s.files.push_back(
            file(name, isNoise ? noise(sizes[i], unsigned(i)) : wordy(sizes[i], unsigned(i))));
    }
    s.cabinetNames = {"one.cab"};
    return s;
}

// Large files among them: the tool decodes on several threads only where a folder's bytes go
// mostly to files written as they are decoded (larger than 1 MB).
std::vector<size_t> someSizes() {
    return {1, 40000, 0, 2500000, 32768, 5, 1200000, 90000, 1500000, 3, 600000, 131072};
}

}  // namespace

class TestExtractThreads : public QObject {
    Q_OBJECT

private slots:
    void sameOnEveryCpuCount_data();
    void sameOnEveryCpuCount();
};

void TestExtractThreads::sameOnEveryCpuCount_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("fault");  // in a block three fifths of the way in
    for (const char* l : {"text", "stored deflate blocks mixed in", "level 0", "no history",
                          "many small files", "one large file"})
        QTest::newRow(l) << QString(l) << QString();
    for (const char* f : {"bad checksum", "corrupt block", "cut short"})
        QTest::newRow(qPrintable(QString("text, ") + f)) << "text" << QString(f);
    QTest::newRow("many small files, corrupt block") << "many small files"
                                                     << "corrupt block";
}

void TestExtractThreads::sameOnEveryCpuCount() {
    QFETCH(QString, layout);
    QFETCH(QString, fault);
    CabinetLayout s = oneFolder(someSizes());
    if (layout == "stored deflate blocks mixed in")
        s = oneFolder(someSizes(), 2);
    if (layout == "level 0")
        s.zlibLevel = 0;
    if (layout == "no history")
        s.mszipDictionary = false;
    if (layout == "many small files") {
        std::vector<size_t> sizes;
        for (size_t i = 0; i < 3000; ++i)
            sizes.push_back(20 + i * 37 % 900);
        s = oneFolder(sizes, 7);
    }
    if (layout == "one large file")
        s = oneFolder({9000000});  // written by a second thread while it is decoded
    auto images = buildCabinetSet(s);
    std::string& bytes = images[0].bytes;
    const auto& blocks = images[0].layout.dataBlocks;
    QVERIFY(blocks.size() >= 20);
    const size_t broken = blocks.size() * 3 / 5;
    const uint64_t brokenAt = uint64_t(broken) * 32768;  // the writer fills blocks to 32 KB
    if (fault == "bad checksum")
        bytes[blocks[broken] + 8 + 100] ^= 0x55;
    if (fault == "corrupt block")
        bytes[blocks[broken] + 8] = 'X';  // MSZIP blocks start with "CK"
    if (fault == "cut short")
        bytes.resize(blocks[broken] + 200);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("one.cab").toStdString(), bytes);

    // Every file that ends before the broken block is whole; the others are not there.
    Tree expected;
    uint64_t at = 0;
    for (const CabFile& f : s.files) {
        at += f.data.size();
        if (fault.isEmpty() || at <= brokenAt)
            expected[QString::fromStdString(f.name).replace('\\', '/')] = f.data;
    }
    ToolRun first;
    for (int cpus : {1, 2, 4, 0}) {
        const QString out = tmp.filePath("out" + QString::number(cpus));
        ChildSettings on;
        on.cpus = cpus;
        const ToolRun r = runTool(on, {"/Y", "/E", "/L", out, tmp.filePath("one.cab")});
        const QByteArray which = QString("on %1 CPUs").arg(cpus).toUtf8();
        QVERIFY2(r.exitCode == (fault.isEmpty() ? 0 : 1), which + ": " + r.err);
        QVERIFY2(treeBelow(out) == expected, which);
        if (cpus == 1) {
            first = r;
            if (!fault.isEmpty())
                QCOMPARE(r.errLines().size(), qsizetype(s.files.size() - expected.size()));
            continue;
        }
        QVERIFY2(sortedLines(r.out) == sortedLines(first.out), which);
        QVERIFY2(sortedLines(r.err) == sortedLines(first.err), which + ": " + r.err);
    }
}

QTEST_GUILESS_MAIN(TestExtractThreads)
#include "test_extract_threads.moc"
