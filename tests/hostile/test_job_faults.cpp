// Faults while the jobs run, through the real brimlet-extract: a destination that fills up,
// one that is read-only, a destination or a cabinet removed after the checks, a list-file
// folder that cannot be written, a settings file of garbage or one that cannot be written,
// and list files with a NUL byte, a 10 MB line or a line cut short. Each time the user is
// told, the rows not extracted stay selected, a file already in the destination under the
// name of an entry that failed keeps its bytes, and the window is back in use.
//
// The file-system faults need mount(2) (root); where it is refused they are skipped.
#include <QProcess>
#include <QtTest>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction_fixture.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "platform/dos_drives.h"
#include "support/job_wait.h"
#include "support/test_files.h"
#include "ui/main_window.h"

using namespace brimlet;
using extraction_test::CabinetSet;
using extraction_test::Fixture;
using testsupport::ReadBytes;
namespace fs = std::filesystem;

namespace {

platform::MessageSeamScope::Answer answerOk() {
    return [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; };
}

std::string noise(size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(rng());
    return s;
}

// Small tmpfs mounts over test folders, always unmounted again.
class Mounts {
public:
    ~Mounts() { releaseAll(); }
    // Empty on success, else why not.
    QString tmpfs(const fs::path& dir, const char* options) {
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
            return QString("cannot mount a tmpfs on %1: %2")
                .arg(QString::fromStdString(dir.string()), QString::fromUtf8(std::strerror(errno)));
        points_.push_back(dir);
        return {};
    }
    QString makeReadOnly(const fs::path& dir) {
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return QString("cannot remount read-only: %1")
                .arg(QString::fromUtf8(std::strerror(errno)));
        return {};
    }
    void releaseAll() {
        while (!points_.empty()) {
            ::umount2(points_.back().c_str(), MNT_DETACH);
            points_.pop_back();
        }
    }

private:
    std::vector<fs::path> points_;
};

}  // namespace

class TestJobFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f_;
    Mounts mounts_;

    fs::path out() const { return f_->c() / "Out"; }

    // One cabinet: a small file, a large one that does not compress, another small one.
    CabinetSet bigSet() const {
        return {"Disks",
                {"big.cab"},
                {{"small.txt", "small", 0}, {"big.bin", noise(3 << 20), 0}, {"tail.txt", "t", 0}}};
    }

    void checkBackInUse() {
        QVERIFY(f_->jobEnded());
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
    }

    using Rows = std::vector<std::pair<std::string, int>>;

    // Runs the job with the rows selected; returns the one stop box's text. The rows of the
    // entries the tool wrote before it failed (`written`, asked once the job has ended) are
    // deselected, the others stay.
    QString extractExpectingStop(const Rows& rows, const std::function<Rows()>& written = {}) {
        f_->select(rows);
        const std::vector<int> before = f_->selectedRows();
        platform::MessageSeamScope messages(answerOk());
        f_->job().StartExtraction();
        [&] {
            QVERIFY(testsupport::WaitForJob(f_->job()));
            checkBackInUse();
            QCOMPARE(messages.shown().size(), size_t(1));
            QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
            const Rows done = written ? written() : Rows{};
            std::vector<int> expected;
            for (int row : before) {
                bool wrote = false;
                for (const auto& [name, cabinet] : done)
                    wrote = wrote || f_->row(name, cabinet) == row;
                if (!wrote)
                    expected.push_back(row);
            }
            QCOMPARE(f_->selectedRows(), expected);
        }();
        return extraction_test::FirstMessage(messages);
    }

private slots:
    void initTestCase() { qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL); }
    void init() { f_ = std::make_unique<Fixture>(); }
    void cleanup() {
        mounts_.releaseAll();
        f_.reset();
    }

    void destinationFillsUp() {
        const CabinetSet set = bigSet();
        f_->write(set);
        f_->load(set);
        if (const QString why = mounts_.tmpfs(out(), "size=1m"); !why.isEmpty())
            QSKIP(qPrintable(why));
        cabwriter::writeFile(out() / "big.bin", "precious");
        // Two of three rows: one run naming both. The tool writes small files on helper
        // threads while it writes a large one, so whether small.txt found room before big.bin
        // filled the disk depends on timing; either way its row says whether it was written.
        const QString text =
            extractExpectingStop({{"small.txt", 0}, {"big.bin", 0}}, [this]() -> Rows {
                if (Fixture::filesBelow(out()).count("small.txt") == 0)
                    return {};
                return {{"small.txt", 0}};
            });
        QVERIFY2(text.startsWith("Extracting from\r\nC:\\DISKS\\BIG.CAB\r\nfailed:"),
                 qPrintable(text));
        QVERIFY2(text.contains("big.bin"), qPrintable(text));
        QVERIFY2(text.contains("space", Qt::CaseInsensitive), qPrintable(text));
        // No temporary file is left to keep the disk full.
        auto found = Fixture::filesBelow(out());
        QCOMPARE(found["big.bin"], std::string("precious"));
        found.erase("big.bin");
        if (found.count("small.txt") != 0)
            QCOMPARE(found["small.txt"], std::string("small"));
        found.erase("small.txt");
        QVERIFY(found.empty());
    }

    void destinationReadOnly() {
        const CabinetSet set = bigSet();
        f_->write(set);
        f_->load(set);
        if (const QString why = mounts_.tmpfs(out(), "size=1m"); !why.isEmpty())
            QSKIP(qPrintable(why));
        cabwriter::writeFile(out() / "small.txt", "precious");
        if (const QString why = mounts_.makeReadOnly(out()); !why.isEmpty())
            QSKIP(qPrintable(why));
        f_->selectAll();
        const QString text = extractExpectingStop({});
        QVERIFY2(text.contains("small.txt") && text.contains("Read-only", Qt::CaseInsensitive),
                 qPrintable(text));
        QCOMPARE(Fixture::filesBelow(out()),
                 (std::map<std::string, std::string>{{"small.txt", "precious"}}));
    }

    // The cabinet of the second group removed once the checks are done, as the first run
    // starts: the first run fails on it, the second does not start.
    void cabinetRemovedAfterTheChecks() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        f_->write(set);
        f_->load(set);
        bool removed = false;
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this, [&] {
            if (!removed)
                fs::remove(f_->c() / "Disks" / "set_02.cab");
            removed = true;
        });
        const QString text = extractExpectingStop({{"b.dll", 1}, {"c.hlp", 2}});
        QVERIFY2(text.startsWith("Extracting from\r\nC:\\DISKS\\SET_02.CAB\r\nfailed:"),
                 qPrintable(text));
        QVERIFY2(text.contains("set_02.cab", Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(Fixture::filesBelow(out()).empty());
    }

    // The destination removed once the checks are done: the tool makes the folder again (as
    // the command line names it) and writes into it; nothing is lost.
    void destinationRemovedAfterTheCheck() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        f_->write(set);
        f_->load(set);
        bool removed = false;
        connect(&f_->job(), &extraction::ExtractionJob::runStarting, this, [&] {
            if (!removed)
                fs::remove_all(out());
            removed = true;
        });
        f_->select({{"b.dll", 1}, {"c.hlp", 2}});
        platform::MessageSeamScope messages(answerOk());
        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        checkBackInUse();
        QVERIFY2(messages.shown().empty(), qPrintable(extraction_test::FirstMessage(messages)));
        // The command line names the folder as the chooser spells it; the tool makes it so.
        QCOMPARE(Fixture::filesBelow(f_->c() / "Out"), Fixture::expected(set, {3, 4}));
        QVERIFY(!fs::exists(f_->c() / "OUT"));
        QVERIFY(f_->selectedRows().empty());
    }

    void listFolderReadOnly() {
        const CabinetSet set = extraction_test::ThreeCabinetSet();
        f_->write(set);
        f_->load(set);
        const fs::path lists = f_->c() / "lists";
        const std::string before = ReadBytes(lists / "set.caf");
        if (const QString why = mounts_.tmpfs(lists, "size=64k"); !why.isEmpty())
            QSKIP(qPrintable(why));
        cabwriter::writeFile(lists / "set.caf", before);
        if (const QString why = mounts_.makeReadOnly(lists); !why.isEmpty())
            QSKIP(qPrintable(why));
        ui::MainWindow& w = f_->window();
        catalogue::ListFileCreator* creator = &f_->creator();
        f_->chooseCabinetForListing("C:\\Disks", "set_01.cab");
        platform::MessageSeamScope messages(answerOk());

        creator->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator));

        checkBackInUse();
        QCOMPARE(messages.shown().size(), size_t(1));
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        QVERIFY2(messages.shown()[0].text.contains("Read-only", Qt::CaseInsensitive),
                 qPrintable(messages.shown()[0].text));
        QCOMPARE(w.cabinetList->rows().size(), 3);
        QCOMPARE(f_->selection().ActiveFileList().rows().size(), 6);
        QCOMPARE(ReadBytes(lists / "set.caf"), before);
    }

    // A full disk in the list-file folder: while the tool writes its listing, and after it,
    // when the list file is written. The box names the file and gives the system's reason;
    // the catalogue stays as it was and nothing is left behind.
    void listingOntoAFullDisk_data() {
        QTest::addColumn<bool>("listingFits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the listing does not fit")
            << false
            << "failed:\r\n\r\nbrimlet-extract: cannot write the listing to C:\\LISTS\\BIG.CAL "
               "(No space left on device)";
        QTest::newRow("the list file does not fit")
            << true
            << "The List File\r\nC:\\LISTS\\BIG.CAF\r\ncannot be created:\r\n"
               "No space left on device";
    }
    void listingOntoAFullDisk() {
        QFETCH(bool, listingFits);
        QFETCH(QString, expected);
        // Long names: the raw listing takes several pages, the list file more than one.
        CabinetSet set{"Disks", {"big.cab"}, {}};
        for (int i = 0; i < 200; ++i)
            set.entries.push_back(
                {"a_rather_long_name_of_an_entry_in_a_cabinet_number_" + std::to_string(i) + ".txt",
                 "x", 0});
        f_->write(set);
        f_->load(set);
        // The raw listing's size, from the tool itself.
        QProcess tool;
        tool.start(BRIMLET_EXTRACT_TOOL, {"/A", "/D", "C:\\Disks\\big.cab"});
        QVERIFY(tool.waitForFinished(30'000));
        const qint64 listingPages = (tool.readAllStandardOutput().size() + 4095) / 4096;
        QVERIFY(listingPages >= 3);
        // Room for the batch file and the listing, or for the batch file alone.
        const QByteArray size =
            "size=" + QByteArray::number(4 * (listingFits ? listingPages + 1 : 1)) + "k";
        const fs::path lists = f_->c() / "lists";
        fs::remove_all(lists);
        fs::create_directories(lists);
        if (const QString why = mounts_.tmpfs(lists, size.constData()); !why.isEmpty())
            QSKIP(qPrintable(why));
        f_->chooseCabinetForListing("C:\\Disks", "big.cab");
        platform::MessageSeamScope messages(answerOk());

        f_->creator().CreateListFile();
        QVERIFY(testsupport::WaitForJob(f_->creator()));

        checkBackInUse();
        QCOMPARE(messages.shown().size(), size_t(1));
        QVERIFY(messages.shown()[0].icon == platform::MessageIcon::Stop);
        QVERIFY2(messages.shown()[0].text.contains(expected), qPrintable(messages.shown()[0].text));
        QCOMPARE(f_->selection().ActiveFileList().rows().size(), 200);
        QVERIFY(Fixture::filesBelow(lists).empty());
    }

    // List files that are not what they should be: read without a crash, every line that is
    // a line read, the window in use. A line far longer than any list-file line stops the
    // read before the file is taken into memory: the user is told which line of which file,
    // and the catalogue stays as it was.
    void oddListFiles_data() {
        QTest::addColumn<QByteArray>("body");  // after the header line
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("stop");  // what the stop box says, if there is one
        QTest::newRow("NUL byte in a name")
            << QByteArray("Cabinet SET_01.CAB\r\nrea\0dme.txt\t0\r\nsetup.inf\t0\r\n", 48)
            << QStringList{QString::fromLatin1("rea\0dme.txt", 11), "setup.inf"} << QString();
        QTest::newRow("line cut in the middle")
            << QByteArray("Cabinet SET_01.CAB\r\nreadme.txt\t0\r\nsetup.i")
            << QStringList{"readme.txt"} << QString();
        const QString stop =
            "The List File\r\nC:\\LISTS\\ODD.CCF\r\nis not read: its line 4 "
            "is longer than 65536 bytes.";
        QTest::newRow("10 MB line") << QByteArray("Cabinet SET_01.CAB\r\nreadme.txt\t0\r\n") +
                                           QByteArray(10 << 20, 'x') + "\r\nsetup.inf\t0\r\n"
                                    << QStringList{"readme.txt", "setup.inf"} << stop;
        QTest::newRow("10 MB name") << QByteArray("Cabinet SET_01.CAB\r\nreadme.txt\t0\r\n") +
                                           QByteArray(10 << 20, 'y') + "\t0\r\n"
                                    << QStringList{"readme.txt", "setup.inf"} << stop;
    }
    void oddListFiles() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, rows);
        QFETCH(QString, stop);
        const CabinetSet set{"Disks",
                             {"set_01.cab"},
                             {{"readme.txt", "Read me first.\r\n", 0}, {"setup.inf", "[s]", 0}}};
        f_->write(set);
        f_->load(set);
        const QString cabinetPath = f_->reader().CurrentCabinetPath;
        std::ofstream(f_->c() / "lists" / "odd.ccf", std::ios::binary)
            << (stop.isEmpty() ? "00002 C:\\DISKS\\SET_01.CAB\r\n"
                               : "00002 C:\\ELSEWHERE\\SET_01.CAB\r\n")
            << body.toStdString();
        platform::MessageSeamScope messages(answerOk());
        f_->reader().ReadListFile("C:\\LISTS\\ODD.CCF", false);
        QVERIFY(testsupport::WaitForJob(f_->reader()));
        if (stop.isEmpty()) {
            QVERIFY(messages.shown().empty());
        } else {
            QCOMPARE(messages.shown().size(), size_t(1));
            QCOMPARE(messages.shown()[0].text, stop);
            QCOMPARE(f_->reader().CurrentCabinetPath, cabinetPath);
        }
        QStringList got;
        const auto& list = f_->selection().ActiveFileList().rows();
        for (int i = 0; i < list.size(); ++i)
            got << list.name(i).toString();
        QCOMPARE(got.size(), rows.size());
        QCOMPARE(got, rows);
        checkBackInUse();
        if (!stop.isEmpty())
            return;

        // Extracting the odd row alone: the user is told (a name with a NUL cannot go on a
        // command line), nothing is written, the row stays selected.
        const int odd = rows.size() > 1 && rows[0] != "readme.txt" ? 0 : 1;
        if (rows.size() < 2 || rows[odd] == "setup.inf")
            return;
        f_->selection().ActiveFileList().setRowSelected(odd, true);
        f_->job().StartExtraction();
        QVERIFY(testsupport::WaitForJob(f_->job()));
        checkBackInUse();
        QCOMPARE(messages.shown().size(), size_t(1));
        QVERIFY2(messages.shown()[0].text.contains("REA<NUL>DME.TXT"),
                 qPrintable(messages.shown()[0].text));
        QVERIFY(Fixture::filesBelow(out()).empty());
        QCOMPARE(f_->selectedRows(), std::vector<int>{odd});
    }
};

QTEST_MAIN(TestJobFaults)
#include "test_job_faults.moc"
