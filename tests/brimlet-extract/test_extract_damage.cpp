// Damaged data inside an MSZIP folder: the files before the damage are extracted, every file
// whose data runs into it is reported, and an entry that ends before the damage is extracted
// although it comes after a file that failed. A failed file tells the tool how far its later
// files may be decoded, so that it does not decode the folder up to the damage once for
// every one of them.
#include <QTemporaryDir>
#include <QTest>

#include "cabwriter/cab_writer.h"
#include "extract_fixture.h"

using namespace cabwriter;
using namespace cabwriter::fields;
using namespace extracttest;

namespace {

constexpr size_t kFileSize = 20000;
constexpr size_t kFiles = 10;
// f4.txt (80,000..100,000) runs into the fourth block (98,304 on); the entry inside.txt
// points into f4.txt's bytes before that block.
constexpr size_t kInsideAt = 85000;
constexpr size_t kInsideSize = 1000;

QString name(size_t i) {
    return QStringLiteral("f%1.txt").arg(i);
}

}  // namespace

class TestExtractDamage : public QObject {
    Q_OBJECT

private slots:
    void filesAroundADamagedBlock_data() {
        QTest::addColumn<bool>("checksums");
        QTest::addColumn<int>("cpus");
        QTest::addColumn<QString>("reason");
        // The damage is found by the decoder before the block's checksum is looked at.
        QTest::newRow("with checksums, one CPU") << true << 1 << "corrupt data";
        QTest::newRow("with checksums, all CPUs") << true << 0 << "corrupt data";
        QTest::newRow("without checksums, one CPU") << false << 1 << "corrupt data";
        QTest::newRow("without checksums, all CPUs") << false << 0 << "corrupt data";
    }
    void filesAroundADamagedBlock() {
        QFETCH(bool, checksums);
        QFETCH(int, cpus);
        QFETCH(QString, reason);
        CabinetLayout s;
        s.checksums = checksums;
        std::string all;
        for (size_t i = 0; i < kFiles; ++i) {
            s.files.push_back(file(name(i).toStdString(), wordy(kFileSize, unsigned(i))));
            all += s.files.back().data;
        }
        s.files.push_back(file("inside.txt", std::string(kInsideSize, 'x')));
        auto images = buildCabinetSet(s);
        std::string& bytes = images[0].bytes;
        const CabLayout& layout = images[0].layout;
        QVERIFY(layout.dataBlocks.size() > 4);
        putU32(bytes, layout.fileEntries.back() + kUoffFolderStart, uint32_t(kInsideAt));
        for (size_t k = 20; k < 60; ++k)  // the fourth block's compressed bytes
            bytes[layout.dataBlocks[3] + 8 + k] ^= 0x55;
        QTemporaryDir tmp;
        writeFile(tmp.filePath("damaged.cab").toStdString(), bytes);

        const QString out = tmp.filePath("out");
        ChildSettings settings;
        settings.cpus = cpus;
        const ToolRun r = runTool(settings, {"/Y", "/E", "/L", out, tmp.filePath("damaged.cab")});
        QCOMPARE(r.exitCode, 1);
        QStringList failed;
        for (const QString& line : r.errLines()) {
            if (line.contains(reason) && line.contains("not extracted"))
                failed << line.section(':', 1, 1).trimmed();
        }
        failed.sort();
        QCOMPARE(failed, (QStringList{"f4.txt", "f5.txt", "f6.txt", "f7.txt", "f8.txt", "f9.txt"}));
        QCOMPARE(entriesBelow(out),
                 (QStringList{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "inside.txt"}));
        for (size_t i = 0; i < 4; ++i) {
            QVERIFY(readFile((out + "/" + name(i)).toStdString()) ==
                    all.substr(i * kFileSize, kFileSize));
        }
        QVERIFY(readFile((out + "/inside.txt").toStdString()) ==
                all.substr(kInsideAt, kInsideSize));
    }
};

QTEST_GUILESS_MAIN(TestExtractDamage)
#include "test_extract_damage.moc"
