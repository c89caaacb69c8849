// The GUI jobs on broken and hostile cabinets, through the real brimlet-extract: list-file
// creation of a broken cabinet gives the stop box and leaves the catalogue as it was;
// extraction from a cabinet broken after it was listed gives the stop box, the rows stay
// selected and a file of the same name already in the destination is untouched. After each
// the main window is enabled and the pointer normal. Names with control characters are
// listed with '?', so no TAB of a name reaches the list file, and such a row still extracts.
#include <QtTest>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "support/catalogue_text.h"
#include "support/job_wait.h"
#include "support/test_files.h"
#include "ui/main_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
using testsupport::FilesIn;
using testsupport::ReadBytes;
using testsupport::RowNames;
namespace fs = std::filesystem;

namespace {

platform::MessageSeamScope::Answer answerOk() {
    return [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; };
}

cabwriter::CabFile entry(std::string name, std::string data, int folder = 0) {
    cabwriter::CabFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.folder = folder;
    return f;
}

// One cabinet of three files, or with `set` a chain of two ("bad_01.cab", "bad_02.cab").
std::vector<cabwriter::CabinetImage> images(bool set, std::string middleName = "two.txt") {
    cabwriter::CabinetLayout s;
    s.folders = {cabwriter::CabFolder{}, cabwriter::CabFolder{}};
    s.files = {entry("one.txt", "first"), entry(std::move(middleName), "second"),
               entry("three.txt", "third", 1)};
    if (set) {
        s.maxFilesPerCabinet = 2;
        s.cabinetNames = {"bad_01.cab", "bad_02.cab"};
    } else {
        s.cabinetNames = {"bad.cab"};
    }
    return cabwriter::buildCabinetSet(s);
}

// The broken cabinets of the creation table, written into dir; returns the name to choose.
std::string writeBroken(const QString& kind, const fs::path& dir) {
    fs::create_directories(dir);
    auto write = [&](std::vector<cabwriter::CabinetImage> im) {
        for (const auto& i : im)
            cabwriter::writeFile(dir / i.name, i.bytes);
        return im[0].name;
    };
    auto im = images(kind == "part of another set");
    if (kind == "not a cabinet") {
        cabwriter::writeFile(dir / "bad.cab", "MZ this is a program, not a cabinet\r\n");
        return "bad.cab";
    }
    if (kind == "bad signature")
        im[0].bytes[3] = 'G';
    if (kind == "header cut short")
        im[0].bytes.resize(36);
    if (kind == "part of another set")
        cabwriter::putU16(im[1].bytes, 32, 0x1111);
    if (kind == "name of 300 bytes")
        im = images(false, std::string(300, 'n'));
    if (kind == "TAB, CR and LF in a name")
        im = images(false, "a\tb\rc\nd.txt");
    return write(std::move(im));
}

}  // namespace

class TestHostileJobs : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;
    fs::path out() const { return f_->c() / "Out"; }

    void loadThree() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        f_->write(set);
        f_->load(set);
    }

    void checkBackInUse() {
        QVERIFY(f_->jobEnded());
        QVERIFY(f_->window().isEnabled());
    }

private slots:
    void initTestCase() { qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL); }
    void init() { f_ = std::make_unique<Fixture>(); }
    void cleanup() { f_.reset(); }

    // Reading the directory of a broken cabinet: one stop box with the tool's message, the
    // catalogue that was loaded stays, no list file is left. Cabinets the tool can list in
    // part give a list file of what could be read.
    void creation_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("chained");
        QTest::addColumn<QString>("fragment");     // of the stop box; empty: no box
        QTest::addColumn<QByteArray>("listFile");  // on success
        QTest::newRow("not a cabinet") << "not a cabinet" << false << "bad.cab" << QByteArray();
        QTest::newRow("bad signature") << "bad signature" << false << "bad.cab" << QByteArray();
        QTest::newRow("header cut short")
            << "header cut short" << false << "bad.cab" << QByteArray();
        QTest::newRow("part of another set")
            << "part of another set" << true << "bad_02.cab: belongs to another cabinet set"
            << QByteArray();
        // The entry with the long name is left out; the one after it is listed.
        QTest::newRow("name of 300 bytes")
            << "name of 300 bytes" << false << ""
            << QByteArray(
                   "00002 C:\\Bad\\bad.cab\r\nCabinet BAD.CAB\r\none.txt\t0\r\nthree.txt\t0\r\n");
        QTest::newRow("TAB, CR and LF in a name")
            << "TAB, CR and LF in a name" << false << ""
            << QByteArray(
                   "00003 C:\\Bad\\bad.cab\r\nCabinet BAD.CAB\r\none.txt\t0\r\n"
                   "a?b?c?d.txt\t0\r\nthree.txt\t0\r\n");
    }
    void creation() {
        QFETCH(QString, kind);
        QFETCH(bool, chained);
        QFETCH(QString, fragment);
        QFETCH(QByteArray, listFile);
        loadThree();
        const QString cabinet = QString::fromStdString(writeBroken(kind, f_->c() / "Bad"));
        ui::MainWindow& w = f_->window();
        catalogue::ListFileCreator* creator = &f_->creator();
        QVERIFY(w.cabDir->setPath("C:\\Bad"));
        w.fileChooser->setPattern("*.cab");
        w.fileChooser->setPath("C:\\Bad");
        w.fileChooser->setFileName(cabinet);
        QVERIFY(w.listDir->setPath("C:\\lists"));
        w.chainedCheck->setChecked(chained);
        w.temporaryCheck->setChecked(false);
        w.listingConsoleCheck->setChecked(false);
        const QStringList oldCabinets = RowNames(*w.cabinetList);
        platform::MessageSeamScope messages(answerOk());

        creator->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator));

        checkBackInUse();
        if (fragment.isEmpty()) {
            QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
            const QString listName = QString(cabinet).replace(".cab", ".ccf");
            QCOMPARE(
                QByteArray::fromStdString(ReadBytes(f_->c() / "lists" / listName.toStdString())),
                listFile);
            QCOMPARE(RowNames(*w.cabinetList), QStringList{"BAD.CAB"});
            return;
        }
        QCOMPARE(messages.shown().size(), size_t(1));
        const platform::MessageRequest& box = messages.shown()[0];
        QVERIFY(box.icon == platform::MessageIcon::Stop);
        const QStringList lines = box.text.split("\r\n");
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"Reading Directory of", "C:\\BAD\\" + cabinet.toUpper(), "failed:"}));
        QVERIFY2(box.text.contains(fragment), qPrintable(box.text));
        QCOMPARE(RowNames(*w.cabinetList), oldCabinets);
        QCOMPARE(f_->selection().ActiveFileList().rows().size(), 6);
        QCOMPARE(FilesIn(f_->c() / "lists"), QStringList{"set.caf"});
    }

    // Extraction from cabinets damaged after they were listed. `already` is a file of the
    // destination with the name of an entry that fails: it keeps its bytes.
    void extraction_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<std::string>("already");
        QTest::addColumn<QStringList>("written");  // what else the destination holds after
        QTest::newRow("first cabinet replaced by text")
            << "text" << false << "set_01.cab" << std::string("readme.txt") << QStringList{};
        QTest::newRow("bad signature")
            << "signature" << false << "set_01.cab" << std::string("setup.inf") << QStringList{};
        QTest::newRow("garbage data")
            << "garbage" << false << "set_01.cab" << std::string("readme.txt") << QStringList{};
        // The listing of the chain before the run fails as the run would: nothing is
        // written, as the chain cannot be checked against the list file.
        QTest::newRow("second part from another set, whole chain")
            << "other set" << true << "set_02.cab: belongs to another cabinet set"
            << std::string("b.dll") << QStringList{};
        QTest::newRow("third part removed, whole chain")
            << "removed" << true << "set_03.cab" << std::string("c.hlp") << QStringList{};
    }
    void extraction() {
        QFETCH(QString, damage);
        QFETCH(bool, all);
        QFETCH(QString, fragment);
        QFETCH(std::string, already);
        QFETCH(QStringList, written);
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        const auto images = f_->write(set);
        f_->load(set);
        const fs::path disks = f_->c() / "Disks";
        std::string first = ReadBytes(disks / "set_01.cab");
        if (damage == "text")
            first = "not a cabinet any more\r\n";
        if (damage == "signature")
            first[0] = 'Z';
        if (damage == "garbage")  // the first folder read as LZX: its MSZIP blocks are nonsense
            cabwriter::putU16(first, images[0].layout.folderEntries[0] + 6, 0x1503);
        cabwriter::writeFile(disks / "set_01.cab", first);
        if (damage == "other set") {
            std::string second = ReadBytes(disks / "set_02.cab");
            cabwriter::putU16(second, 32, 0x1111);
            cabwriter::writeFile(disks / "set_02.cab", second);
        }
        if (damage == "removed")
            fs::remove(disks / "set_03.cab");
        cabwriter::writeFile(out() / already, "precious");
        if (all)
            f_->selectAll();
        else
            f_->select({{"readme.txt", 0}, {"setup.inf", 0}, {"c.hlp", 2}});
        const std::vector<int> rows = f_->selectedRows();
        const std::vector<int> cabinets = f_->selectedCabinets();
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        checkBackInUse();
        QCOMPARE(messages.shown().size(), size_t(1));
        const platform::MessageRequest& box = messages.shown()[0];
        QVERIFY(box.icon == platform::MessageIcon::Stop);
        QVERIFY2(box.text.startsWith("Extracting from\r\nC:\\DISKS\\SET_01.CAB\r\nfailed:"),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(fragment), qPrintable(box.text));
        auto found = Fixture::filesBelow(out());
        QCOMPARE(found[already], std::string("precious"));
        found.erase(already);
        QStringList rest;
        for (const auto& [name, data] : found)
            rest << QString::fromStdString(name);
        QCOMPARE(rest, written);
        // What the tool wrote before it failed is deselected; the rest stays selected, and
        // the cabinets follow the files still selected.
        const auto& list = f_->selection().ActiveFileList().rows();
        std::vector<int> leftRows, leftCabinets;
        for (int row : rows) {
            if (written.contains(list.name(row).toString().replace(u'\\', u'/')))
                continue;
            leftRows.push_back(row);
            if (std::find(leftCabinets.begin(), leftCabinets.end(), list.value(row)) ==
                leftCabinets.end())
                leftCabinets.push_back(list.value(row));
        }
        std::sort(leftCabinets.begin(), leftCabinets.end());
        QCOMPARE(f_->selectedRows(), leftRows);
        QCOMPARE(f_->selectedCabinets(), written.isEmpty() ? cabinets : leftCabinets);
    }

    // A name listed with '?' for a control character extracts: the tool takes '?' as any
    // one character.
    void controlCharacterNameExtracts() {
        const CabinetSet set{"Disks", {"ctl.cab"}, {{"a\tb.txt", "tabbed", 0}, {"x.txt", "x", 0}}};
        f_->write(set);
        const CabinetSet listed{"Disks", {"ctl.cab"}, {{"a?b.txt", "", 0}, {"x.txt", "", 0}}};
        f_->load(listed);
        f_->select({{"a?b.txt", 0}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
        QCOMPARE(Fixture::filesBelow(out()),
                 (std::map<std::string, std::string>{{"a?b.txt", "tabbed"}}));
        QVERIFY(f_->selectedRows().empty());
        checkBackInUse();
    }
};

QTEST_MAIN(TestHostileJobs)
#include "test_hostile_jobs.moc"
