// Cabinets that no longer hold what their list file says, through the real brimlet-extract:
// a cabinet replaced by another of the same name after it was listed, and a list file whose
// rows the cabinet does not store (a stale row holding '*' would be a wildcard to the tool).
// Nothing is written, a file of the same name already in the destination keeps its bytes, the
// box names the cabinet and the rows stay selected. A cabinet that still holds the listed
// entries, spelled in another case, extracts as before. Rows whose cabinet index names no
// cabinet of the list are named in a box; the others are extracted.
#include <QtTest>

#include <algorithm>
#include <fstream>

#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "support/job_wait.h"
#include "ui/main_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Entry;
using extraction_test::Fixture;
namespace fs = std::filesystem;

namespace {

using Selection = std::vector<std::pair<std::string, int>>;
using Files = std::map<std::string, std::string>;

platform::MessageSeamScope::Answer answerOk() {
    return [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; };
}

CabinetSet oneCabinet(std::vector<Entry> entries) {
    return {"Disks", {"one.cab"}, std::move(entries)};
}

QString changedBox(const QString& cabinet) {
    return QStringList({"Cabinet", cabinet, "has changed since the List File was made !", "",
                        "Nothing was extracted from it. Please read the CAB Directory again."})
        .join("\r\n");
}

// The list file is made of `listed`, then the cabinets are written as `stored`.
struct ChangedCase {
    const char* tag;
    CabinetSet listed, stored;
    Selection selected;  // empty: every row
    std::string precious;
    QString cabinet;  // as the box names it
};

std::vector<ChangedCase> changedCases() {
    const CabinetSet three = extraction_test::ThreeCabinetSet();
    CabinetSet secondReplaced = three;
    secondReplaced.entries[2] = {"new.dll", "from another cabinet", 1};
    CabinetSet firstReplaced = three;
    firstReplaced.entries[0] = {"other.txt", "other", 0};
    firstReplaced.entries[1] = {"setup.inf", "[another setup]", 0};
    const CabinetSet ab = oneCabinet({{"a.txt", "a", 0}, {"b.txt", "b", 0}});
    return {
        {"one cabinet replaced, whole cabinet",
         ab,
         oneCabinet({{"c.txt", "new c", 0}, {"d.txt", "new d", 0}}),
         {},
         "c.txt",
         "C:\\DISKS\\ONE.CAB"},
        {"an entry more, whole cabinet",
         ab,
         oneCabinet({{"a.txt", "a", 0}, {"b.txt", "b", 0}, {"c.txt", "new c", 0}}),
         {},
         "c.txt",
         "C:\\DISKS\\ONE.CAB"},
        {"an entry gone, whole cabinet",
         ab,
         oneCabinet({{"a.txt", "new a", 0}}),
         {},
         "a.txt",
         "C:\\DISKS\\ONE.CAB"},
        {"second of three replaced, whole chain",
         three,
         secondReplaced,
         {},
         "new.dll",
         "C:\\DISKS\\SET_01.CAB"},
        {"a selected entry gone, per cabinet",
         three,
         firstReplaced,
         {{"readme.txt", 0}, {"setup.inf", 0}, {"c.hlp", 2}},
         "setup.inf",
         "C:\\DISKS\\SET_01.CAB"},
        {"stale row with '*', per cabinet",
         oneCabinet({{"*.txt", "", 0}, {"b.txt", "", 0}}),
         ab,
         {{"*.txt", 0}},
         "a.txt",
         "C:\\DISKS\\ONE.CAB"},
    };
}

}  // namespace

class TestChangedCabinets : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;

    fs::path out() const { return f_->c() / "Out"; }

    void loadListedThenStore(const CabinetSet& listed, const CabinetSet& stored) {
        f_->write(listed);
        f_->load(listed);
        f_->write(stored);
    }

    void select(const Selection& rows) {
        if (rows.empty())
            f_->selectAll();
        else
            f_->select(rows);
    }

private slots:
    void initTestCase() { qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL); }
    void init() { f_ = std::make_unique<Fixture>(); }
    void cleanup() { f_.reset(); }

    void changedSinceListed_data() {
        QTest::addColumn<int>("index");
        const auto cases = changedCases();
        for (size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].tag) << int(i);
    }
    void changedSinceListed() {
        QFETCH(int, index);
        const ChangedCase c = changedCases()[size_t(index)];
        loadListedThenStore(c.listed, c.stored);
        cabwriter::writeFile(out() / c.precious, "precious");
        select(c.selected);
        const std::vector<int> rows = f_->selectedRows();
        const std::vector<int> cabinets = f_->selectedCabinets();
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].text, changedBox(c.cabinet));
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        QCOMPARE(Fixture::filesBelow(out()), (Files{{c.precious, "precious"}}));
        QCOMPARE(f_->selectedRows(), rows);
        QCOMPARE(f_->selectedCabinets(), cabinets);
        QVERIFY(f_->jobEnded());
    }

    // The cabinet stores the listed names in another case (and '\' where the list has '/'):
    // it still holds them, as the tool compares names, and they are extracted.
    void otherCaseIsTheSameEntry_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("whole cabinet") << true;
        QTest::newRow("per cabinet") << false;
    }
    void otherCaseIsTheSameEntry() {
        QFETCH(bool, all);
        const CabinetSet stored =
            oneCabinet({{"ReadMe.TXT", "read me", 0}, {"Sub\\Setup.INF", "[setup]", 0}});
        f_->write(stored);
        f_->load(oneCabinet({{"readme.txt", "", 0}, {"sub/setup.inf", "", 0}}));
        select(all ? Selection{} : Selection{{"readme.txt", 0}, {"sub/setup.inf", 0}});
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
        QCOMPARE(Fixture::filesBelow(out()), Fixture::expected(stored, {0, 1}));
        QVERIFY(f_->selectedRows().empty());
        QVERIFY(f_->jobEnded());
    }

    // Rows whose cabinet index names no cabinet of the list: the box names how many and the
    // first; every other selected row is extracted as usual (the whole cabinet when every
    // row is selected); those rows stay selected.
    void rowsOfNoCabinet_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("one, with a row of a cabinet")
            << QStringList{"readme.txt", "ghost.txt"}
            << "1 selected File belongs to no Cabinet of the List File:\r\nGHOST.TXT\r\n\r\n"
               "It was not extracted."
            << QStringList{"readme.txt"};
        QTest::newRow("two, every row selected")
            << QStringList{"ghost.txt", "lost.txt", "readme.txt", "setup.inf"}
            << "2 selected Files belong to no Cabinet of the List File,\r\nthe first of them:"
               "\r\nGHOST.TXT\r\n\r\nThey were not extracted."
            << QStringList{"readme.txt", "setup.inf"};
        QTest::newRow("only they")
            << QStringList{"lost.txt"}
            << "1 selected File belongs to no Cabinet of the List File:\r\nLOST.TXT\r\n\r\n"
               "It was not extracted."
            << QStringList{};
    }
    void rowsOfNoCabinet() {
        QFETCH(QStringList, selected);
        QFETCH(QString, text);
        QFETCH(QStringList, written);
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        f_->write(set);
        f_->load(set);
        std::ofstream(f_->c() / "lists" / "ghost.caf", std::ios::binary)
            << "00004 C:\\DISKS\\SET_01.CAB\r\nCabinet set_01.cab\r\nreadme.txt\t0\r\n"
               "ghost.txt\t7\r\nsetup.inf\t0\r\nlost.txt\t-1\r\n";
        f_->reader().ReadListFile("C:\\LISTS\\ghost.caf", false);
        QVERIFY(testsupport::WaitForJob(f_->reader()));
        QCOMPARE(f_->selection().ActiveFileList().rows().size(), 4);
        std::vector<int> stay;
        for (const QString& name : selected) {
            const std::string n = name.toStdString();
            const int cabinet = n == "ghost.txt" ? 7 : n == "lost.txt" ? -1 : 0;
            f_->select({{n, cabinet}});
            if (cabinet != 0)
                stay.push_back(f_->row(n, cabinet));
        }
        std::sort(stay.begin(), stay.end());
        platform::MessageSeamScope messages(answerOk());

        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));

        QVERIFY(f_->jobEnded());
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].text, text);
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        QStringList found;
        for (const auto& [name, data] : Fixture::filesBelow(out()))
            found << QString::fromStdString(name);
        QCOMPARE(found, written);
        QCOMPARE(f_->selectedRows(), stay);
        QVERIFY(f_->selectedCabinets().empty());
    }
};

QTEST_MAIN(TestChangedCabinets)
#include "test_changed_cabinets.moc"
