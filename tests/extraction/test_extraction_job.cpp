// The extraction job through the real brimlet-extract: the folder checks, a cabinet or the
// tool missing, the tool failing on a corrupt cabinet, blanks and quotes in folders and
// names, and entries of the same name in two cabinets.
#include <QtTest>

#include <fstream>
#include <iterator>

#include "extraction/extraction_job.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "support/job_wait.h"
#include "ui/main_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
namespace fs = std::filesystem;

namespace {

QString lines(const QStringList& l) {
    return l.join("\r\n");
}

platform::MessageSeamScope::Answer answerOk() {
    return [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; };
}

}  // namespace

class TestExtractionJob : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;

    fs::path out() const { return f_->c() / "Out"; }

    void load(const CabinetSet& set) {
        f_->write(set);
        f_->load(set);
    }

private slots:
    void initTestCase() { qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL); }
    void init() { f_ = std::make_unique<Fixture>(); }
    void cleanup() {
        f_.reset();
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
    }

    // A folder that is gone: one stop box, no run, the selection as it was.
    void folderChecks_data() {
        QTest::addColumn<bool>("cabinetFolder");
        QTest::addColumn<QString>("text");
        QTest::newRow("cabinet folder") << true
                                        << lines({"CAB File Drive/Path", "C:\\GONE", "is Invalid !",
                                                  "", "Maybe inserting Disk or CD might help..."});
        QTest::newRow("destination")
            << false
            << lines({"Destination Directory for Extraction", "C:\\GONE", "is Invalid !", "",
                      "Did you Remove that Directory or is it on Disk or CD ?"});
    }
    void folderChecks() {
        QFETCH(bool, cabinetFolder);
        QFETCH(QString, text);
        load(extraction_test::ThreeCabinetSet());
        fs::create_directories(f_->c() / "gone");
        QVERIFY(cabinetFolder ? f_->window().cabDir->setPath("C:\\gone")
                              : f_->window().extractDir->setPath("C:\\gone"));
        fs::remove(f_->c() / "gone");
        f_->select({{"readme.txt", 0}});
        bool windowDisabled = false;
        platform::MessageSeamScope messages([&](const platform::MessageRequest&) {
            windowDisabled = !f_->window().isEnabled();
            return platform::MessageAnswer::Ok;
        });

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].text, text);
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        QCOMPARE(messages.beeps(), 1);
        QVERIFY(!windowDisabled);
        QCOMPARE(f_->selectedRows(), std::vector<int>({f_->row("readme.txt", 0)}));
        QVERIFY(Fixture::filesBelow(out()).empty());
        QVERIFY(f_->jobEnded());
    }

    // The second of three cabinets is gone: the first group is extracted and deselected,
    // the second and third stay selected, and the box names the missing cabinet.
    void cabinetMissingForSecondGroup() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        load(set);
        fs::remove(f_->c() / "Disks" / "set_02.cab");
        f_->select({{"readme.txt", 0}, {"b.dll", 1}, {"c.hlp", 2}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].text, QString("Cabinet C:\\DISKS\\SET_02.CAB not found !"));
        QCOMPARE(Fixture::filesBelow(out()), Fixture::expected(set, {0}));
        QCOMPARE(f_->selectedRows(), std::vector<int>({f_->row("b.dll", 1), f_->row("c.hlp", 2)}));
        QCOMPARE(f_->selectedCabinets(), std::vector<int>({1, 2}));
        QVERIFY(f_->jobEnded());
        QCOMPARE(f_->window().lb_selected->text(), QString("2 Files selected"));
    }

    // The tool cannot be found: the whole-cabinet box shows the folder as the chooser has
    // it, the per-cabinet box in upper case; nothing runs and the selection stays.
    void toolMissing_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole cabinet") << true << "C:\\Disks\\EXTRACT.EXE not found !";
        QTest::newRow("selected entries") << false << "C:\\DISKS\\EXTRACT.EXE not found !";
    }
    void toolMissing() {
        QFETCH(bool, all);
        QFETCH(QString, text);
        load(extraction_test::ThreeCabinetSet());
        QCOMPARE(f_->window().cabDir->path(), QString("C:\\Disks"));
        qputenv("BRIMLET_EXTRACT", (f_->c() / "no-such-tool").c_str());
        if (all)
            f_->selectAll();
        else
            f_->select({{"readme.txt", 0}});
        const std::vector<int> before = f_->selectedRows();
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].text, text);
        QCOMPARE(f_->selectedRows(), before);
        QVERIFY(Fixture::filesBelow(out()).empty());
        QVERIFY(f_->jobEnded());
    }

    // A data error in the first cabinet: the tool fails, the box says so with the tool's
    // own message, the rows not written stay selected, and no later run starts (cabinet 2's
    // entry is not written).
    void toolFailsOnCorruptCabinet_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("whole chain") << true;
        QTest::newRow("selected entries") << false;
    }
    void toolFailsOnCorruptCabinet() {
        QFETCH(bool, all);
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        const auto images = f_->write(set);
        {
            const fs::path first = images[0].name;
            std::ifstream in(first, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            bytes[images[0].layout.dataBlocks.at(0) + 8 + 4] ^= 0x55;
            cabwriter::writeFile(first, bytes);
        }
        f_->load(set);
        if (all)
            f_->selectAll();
        else
            f_->select({{"readme.txt", 0}, {"setup.inf", 0}, {"c.hlp", 2}});
        const std::vector<int> rowsBefore = f_->selectedRows();
        const std::vector<int> cabinetsBefore = f_->selectedCabinets();
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        const QString text = messages.shown()[0].text;
        const QString head = lines({"Extracting from", "C:\\DISKS\\SET_01.CAB", "failed:", "", ""});
        QVERIFY2(text.startsWith(head + "brimlet-extract: "), qPrintable(text));
        QVERIFY2(text.contains("readme.txt", Qt::CaseInsensitive) ||
                     text.contains("setup.inf", Qt::CaseInsensitive),
                 qPrintable(text));
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        if (all) {
            // One run for the chain: the tool went on with the other cabinets, whose rows
            // it wrote are deselected.
            QCOMPARE(f_->selectedRows(),
                     (std::vector<int>{f_->row("readme.txt", 0), f_->row("setup.inf", 0)}));
            QCOMPARE(f_->selectedCabinets(), std::vector<int>{0});
        } else {
            QCOMPARE(f_->selectedRows(), rowsBefore);
            QCOMPARE(f_->selectedCabinets(), cabinetsBefore);
            QVERIFY(!fs::exists(out() / "c.hlp"));
        }
        QVERIFY(f_->jobEnded());
    }

    // Blanks in the cabinet folder, the cabinet's name, the destination and the entries, and
    // a double quote in a name: every entry asked for is written and deselected.
    void blanksInFoldersAndNames_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("whole cabinet") << true;
        QTest::newRow("selected entries") << false;
    }
    void blanksInFoldersAndNames() {
        QFETCH(bool, all);
        const CabinetSet set{"My Disks",
                             {"disk 1.cab"},
                             {{"Read Me.txt", "with blank", 0},
                              {"plain.txt", "plain", 0},
                              {"say \"hi\".txt", "quoted", 0},
                              {"sub dir\\x y.txt", "in a folder with a blank", 0}}};
        f_->write(set);
        f_->load(set, "Out Dir");
        if (all)
            f_->selectAll();
        else
            f_->select({{"Read Me.txt", 0}, {"say \"hi\".txt", 0}, {"sub dir\\x y.txt", 0}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
        QCOMPARE(Fixture::filesBelow(f_->c() / "Out Dir"),
                 all ? Fixture::expected(set, {0, 1, 2, 3}) : Fixture::expected(set, {0, 2, 3}));
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
        QVERIFY(f_->jobEnded());
    }

    // Two cabinets hold an entry of the same name: the row that was extracted is the one
    // deselected, whichever of the two it was.
    void sameNameInTwoCabinets_data() {
        QTest::addColumn<int>("cabinet");
        QTest::newRow("first cabinet's row") << 0;
        QTest::newRow("second cabinet's row") << 1;
    }
    void sameNameInTwoCabinets() {
        QFETCH(int, cabinet);
        const CabinetSet set{"Disks",
                             {"dup_01.cab", "dup_02.cab"},
                             {{"common.txt", "from cabinet 0", 0},
                              {"a.txt", "a", 0},
                              {"COMMON.TXT", "from cabinet 1", 1},
                              {"b.txt", "b", 1}}};
        load(set);
        const std::string name = cabinet == 0 ? "common.txt" : "COMMON.TXT";
        QCOMPARE(std::abs(f_->row("common.txt", 0) - f_->row("COMMON.TXT", 1)), 1);
        f_->select({{name, cabinet}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY(messages.shown().empty());
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->selectedCabinets().empty());
        QCOMPARE(Fixture::filesBelow(out()),
                 (std::map<std::string, std::string>{
                     {name, cabinet == 0 ? "from cabinet 0" : "from cabinet 1"}}));
        QVERIFY(f_->jobEnded());
    }

    // A run that fails after writing some files: the rows the tool reports as written
    // ("Extracted NAME") are deselected, the others stay selected, for the whole cabinet
    // and for named entries alike.
    void failedRunDeselectsWhatItWrote_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("whole cabinet") << true;
        QTest::newRow("selected entries") << false;
    }
    void failedRunDeselectsWhatItWrote() {
        QFETCH(bool, all);
        const CabinetSet set{
            "Disks", {"mixed.cab"}, {{"good.txt", "good data", 0}, {"bad.txt", "bad data", 0}}};
        // good.txt in folder 0, bad.txt in folder 1, whose only data block is broken.
        cabwriter::CabinetLayout layout;
        layout.folders.resize(2);
        for (int k = 0; k < 2; ++k) {
            cabwriter::CabFile f;
            f.name = set.entries[size_t(k)].name;
            f.data = set.entries[size_t(k)].data;
            f.folder = k;
            layout.files.push_back(f);
        }
        layout.cabinetNames = {"mixed.cab"};
        const auto images = cabwriter::writeCabinetSet(layout, f_->c() / "Disks");
        {
            const fs::path cabinet = images[0].name;
            std::ifstream in(cabinet, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            bytes[images[0].layout.dataBlocks.at(1) + 8 + 2] ^= 0x55;
            cabwriter::writeFile(cabinet, bytes);
        }
        f_->load(set);
        if (all)
            f_->selectAll();
        else
            f_->select({{"good.txt", 0}, {"bad.txt", 0}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        QVERIFY(messages.shown()[0].text.startsWith("Extracting from"));
        QCOMPARE(Fixture::filesBelow(out()),
                 (std::map<std::string, std::string>{{"good.txt", "good data"}}));
        QCOMPARE(f_->selectedRows(), std::vector<int>{f_->row("bad.txt", 0)});
        QCOMPARE(f_->selectedCabinets(), std::vector<int>{0});
        QCOMPARE(f_->window().lb_selected->text(), QString("1 File selected"));
        QVERIFY(f_->jobEnded());
    }

    // Two folders whose names differ only in case: the tool is given the destination as
    // the chooser spells it, not in upper case, and writes there.
    void destinationInItsCaseOnDisk_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("whole cabinet") << true;
        QTest::newRow("selected entries") << false;
    }
    void destinationInItsCaseOnDisk() {
        QFETCH(bool, all);
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        load(set);
        fs::create_directories(f_->c() / "OUT");
        QVERIFY(f_->window().extractDir->setPath("C:\\Out"));
        if (all)
            f_->selectAll();
        else
            f_->select({{"readme.txt", 0}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
        QCOMPARE(
            Fixture::filesBelow(out()),
            Fixture::expected(set, all ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0}));
        QVERIFY(Fixture::filesBelow(f_->c() / "OUT").empty());
    }
};

QTEST_MAIN(TestExtractionJob)
#include "test_extraction_job.moc"
