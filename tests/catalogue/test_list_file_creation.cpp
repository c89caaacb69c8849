// Whole list-file creation jobs, driven on the main window, on cabinets made with the cabinet
// writer and listed by the real brimlet-extract: the list files byte for byte, the batch
// file's command line, the catalogue and its captions, temporary lists, failing and missing
// tools, names with blanks, Abort, and the checks before a job starts.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cabwriter/cab_writer.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "support/catalogue_text.h"
#include "support/job_wait.h"
#include "support/test_files.h"
#include "ui/main_window.h"
#include "ui/main_window_behaviour.h"
#include "ui/progress_window.h"

using namespace brimlet;
using testsupport::FilesIn;
using testsupport::ReadBytes;
using testsupport::RowNames;
using testsupport::RowValues;
namespace fs = std::filesystem;
using platform::MessageAnswer;
using platform::MessageSeamScope;

namespace {

QByteArray readFile(const fs::path& p) {
    return QByteArray::fromStdString(ReadBytes(p));
}

// What the job looked like when it showed its progress window: by then the batch file is
// written and the tool is about to run. Optionally presses Abort as soon as the wait yields.
class JobWatch : public QObject {
public:
    // The filter sits on the application and not on the progress window, because that window need
    // not exist yet when the watch is made. A watch must therefore be made before CreateListFile
    // is called, and it stops listening when it goes out of scope at the end of the test.
    JobWatch(fs::path batchFile, bool pressAbort)
        : batchFile_(std::move(batchFile)), pressAbort_(pressAbort) {
        qApp->installEventFilter(this);
    }
    ~JobWatch() override { qApp->removeEventFilter(this); }

    // Counts each showing of a progress window, while the fields below keep the state at the first
    // one. mainWindowEnabled starts as true so that a job that never showed its window fails the
    // check for a disabled main window.
    int shows = 0;
    QByteArray batch;
    QString status;
    QString target;
    bool mainWindowEnabled = true;
    int pointer = 0;

    // Looks on without taking part: it returns false on both paths, so the events reach their
    // receivers as they would without the watch.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* progress = qobject_cast<ui::ProgressWindow*>(o);
        if (e->type() != QEvent::Show || !progress)
            return false;
        if (shows++ == 0) {
            // The batch file has to be read at this moment, because the job deletes it before it
            // ends and the test could no longer look at it.
            batch = readFile(batchFile_);
            status = progress->statusLine()->text();
            // isVisibleTo asks whether the line would be seen with its window shown, so the answer
            // does not depend on how far the showing has got. A hidden line is recorded as an
            // empty string, whatever text it still holds.
            target = progress->targetLine()->isVisibleTo(progress) ? progress->targetLine()->text()
                                                                   : QString();
            mainWindowEnabled = progress->parentWidget()->isEnabled();
            pointer = platform::ScreenPointer();
            // Queued, so the click is delivered from the event loop after this Show event has been
            // dealt with. A direct click would run the Abort handling in the middle of showing the
            // window, before the job had begun to wait.
            if (pressAbort_)
                QMetaObject::invokeMethod(progress->abortButton(), "click", Qt::QueuedConnection);
        }
        return false;
    }

private:
    fs::path batchFile_;
    bool pressAbort_;
};

cabwriter::CabFile file(std::string name, std::string data, uint16_t attribs = 0x20) {
    cabwriter::CabFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.attribs = attribs;
    return f;
}

}  // namespace

class TestListFileCreation : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    // Owns the window, the reader and the creator that the plain pointers below refer to. Those
    // pointers are good from init to cleanup and are set anew for the next test.
    std::unique_ptr<testsupport::MainWindowSetup> app_;
    fs::path c_;
    ui::MainWindow* w_ = nullptr;
    catalogue::ListFileReader* reader_ = nullptr;
    catalogue::ListFileCreator* creator_ = nullptr;

    // Three chained cabinets: three files in the first and second, one in the third.
    void writeSet(const fs::path& dir, std::vector<std::string> cabNames) {
        cabwriter::CabinetLayout layout;
        // The names are in mixed case and not in sorted order on purpose: the list file must have
        // them in lower case and in cabinet order, the file list on the window sorted.
        layout.files = {file("readme.txt", "read me"),
                        file("Setup.INF", "[setup]"),
                        file("SYSTEM\\Foo.DLL", "MZ"),
                        file("b.txt", "b"),
                        file("c.txt", "c"),
                        file("d.txt", "d"),
                        file("Zeta.TXT", std::string(100, 'z'))};
        // Seven files at three to a cabinet fill 3 + 3 + 1, so the set comes to three cabinets and
        // zeta.txt stands alone with index 2. The counts and indices expected by the tests rest on
        // this split.
        layout.maxFilesPerCabinet = 3;
        layout.cabinetNames = std::move(cabNames);
        QCOMPARE(cabwriter::writeCabinetSet(layout, dir).size(), size_t(3));
    }

    // Brings the window to the state a user leaves before pressing Read. The chooser gets its
    // pattern and folder before the name, since a name can be chosen only from the rows listed;
    // reading the name back makes an unlisted cabinet fail here and not later inside a job.
    void chooseCabinet(const QString& dir, const QString& name, const QString& listDir) {
        QVERIFY(w_->cabDir->setPath(dir));
        w_->fileChooser->setPattern("*.cab");
        w_->fileChooser->setPath(dir);
        w_->fileChooser->setFileName(name);
        QCOMPARE(w_->fileChooser->fileName(), name);
        QVERIFY(w_->listDir->setPath(listDir));
    }

    // A catalogue that a failed job must leave as it is.
    void loadOldCatalogue() {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the reader opens it by its DOS path.
        std::ofstream(c_ / "lists" / "old.ccf", std::ios::binary)
            << "00001 C:\\cabs\\old.cab\r\nCabinet OLD.CAB\r\nold.txt\t0\r\n";
        reader_->ReadListFile("C:\\lists\\old.ccf", false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"old.txt"}));
        // Taken away once it is read, so that the later checks of the folder find just what the
        // job under test left there. The catalogue on the window does not need the file any more.
        fs::remove(c_ / "lists" / "old.ccf");
    }

    // Counterpart of loadOldCatalogue: the rows, the cabinet and the caption must still be those
    // of old.ccf after a job that failed, was aborted or never began.
    void checkOldCatalogue() {
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"old.txt"}));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"OLD.CAB"}));
        QCOMPARE(w_->li_files->text(), QString("1 &File(s) in Cabinet:"));
    }

    // The end state is the same for success, failure and Abort. It undoes what JobWatch sees while
    // a job runs: main window disabled, hourglass pointer, progress window loaded.
    void checkJobEnded() {
        QVERIFY(w_->isEnabled());
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
        QVERIFY(!w_->ProgressWindowLoaded());
    }

private slots:
    // Runs before each test and each data row, so each has its own drive, cabinets and window. The
    // cabinets are written before the chooser is pointed at their folder, because it can choose
    // only what it has listed.
    void init() {
        drive_ = std::make_unique<testsupport::TempDriveC>();
        c_ = drive_->c();
        fs::create_directories(c_ / "lists");
        writeSet(c_ / "cabs", {"set_01.cab", "set_02.cab", "set_03.cab"});

        app_ = std::make_unique<testsupport::MainWindowSetup>();
        w_ = &app_->window();
        reader_ = app_->controller().reader;
        creator_ = app_->controller().creator;
        // The three options are set outright and not left to their defaults. The base case is a
        // single cabinet with a list file that is kept; a test switches on what it needs.
        w_->chainedCheck->setChecked(false);
        w_->temporaryCheck->setChecked(false);
        w_->listingConsoleCheck->setChecked(false);
        w_->show();
        chooseCabinet("C:\\cabs", "set_01.cab", "C:\\lists");
    }
    // The window goes before the drive, so that it never outlives the folders its choosers show.
    void cleanup() {
        app_.reset();
        drive_.reset();
    }

    // Folders whose names differ only in case from the cabinet and list-file folders, the
    // first with a cabinet of the same name: the tool lists the folder chosen and the raw
    // listing goes into the list-file folder chosen.
    void foldersInTheirCaseOnDisk() {
        // The folder CABS gets a cabinet whose name differs from the chosen one only in case. Were
        // the wrong folder listed, the file list would show decoy.txt in place of the three names
        // from set_01.cab.
        cabwriter::CabinetLayout decoy;
        decoy.files = {file("decoy.txt", "d")};
        decoy.cabinetNames = {"SET_01.CAB"};
        cabwriter::writeCabinetSet(decoy, c_ / "CABS");
        fs::create_directories(c_ / "LISTS");
        // Chosen again although init did so already, because the look-alike folders have been made
        // since then and the choice must now hold with both spellings on disk.
        chooseCabinet("C:\\cabs", "set_01.cab", "C:\\lists");
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));
        QCOMPARE(int(seam.shown().size()), 0);
        QCOMPARE(RowNames(*w_->fileList1),
                 QStringList({"readme.txt", "setup.inf", "system\\foo.dll"}));
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"set_01.ccf"}));
        QVERIFY(FilesIn(c_ / "LISTS").isEmpty());
    }

    void chainedSet() {
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        w_->chainedCheck->setChecked(true);
        JobWatch watch(c_ / "lists" / "brimrun.bat", false);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 0);
        // Chaining adds /A before /D. The tool's folder and the name of the raw listing are in
        // upper case, while the cabinet's path and the list folder keep their case on disk.
        QCOMPARE(
            watch.batch,
            QByteArray("C:\\CABS\\EXTRACT /A /D C:\\cabs\\set_01.cab > C:\\lists\\SET_01.CAL\r\n"));
        QCOMPARE(watch.status, QString("Reading Directory of C:\\CABS\\SET_01.CAB and Chained"));
        QCOMPARE(watch.target, QString("To C:\\LISTS"));
        QVERIFY(!watch.mainWindowEnabled);
        QCOMPARE(watch.pointer, platform::kPointerHourglass);
        QCOMPARE(w_->hintLine->text(), QString("Creating CAB List File..."));

        // The header counts file entries and not the Cabinet lines: 7, padded to five digits. The
        // number after the tab is the place of the cabinet in the chain from 0, so b.txt in the
        // second cabinet has 1. A chained list gets the extension .caf, a single one .ccf.
        QCOMPARE(readFile(c_ / "lists" / "set_01.caf"), QByteArray("00007 C:\\cabs\\set_01.cab\r\n"
                                                                   "Cabinet SET_01.CAB\r\n"
                                                                   "readme.txt\t0\r\n"
                                                                   "setup.inf\t0\r\n"
                                                                   "system\\foo.dll\t0\r\n"
                                                                   "Cabinet SET_02.CAB\r\n"
                                                                   "b.txt\t1\r\n"
                                                                   "c.txt\t1\r\n"
                                                                   "d.txt\t1\r\n"
                                                                   "Cabinet SET_03.CAB\r\n"
                                                                   "zeta.txt\t2\r\n"));
        // The raw listing and the batch file are gone; the list file stays.
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"set_01.caf"}));

        QCOMPARE(RowNames(*w_->cabinetList),
                 QStringList({"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"}));
        QCOMPARE(RowNames(*w_->fileList1),
                 QStringList({"b.txt", "c.txt", "d.txt", "readme.txt", "setup.inf",
                              "system\\foo.dll", "zeta.txt"}));
        // The values stand in the order of the sorted rows: b, c and d come first with 1, then the
        // three files of the first cabinet with 0, then zeta.txt with 2. An index that stayed
        // behind when the names were sorted would show here.
        QCOMPARE(RowValues(*w_->fileList1), QList<int>({1, 1, 1, 0, 0, 0, 2}));
        QCOMPARE(w_->li_files->text(), QString("7 &File(s) in Cabinet:"));
        QCOMPARE(w_->li_cabs->text(), QString("3 &Cabinet(s):"));
        QVERIFY(w_->extractDir->isEnabled());
        QCOMPARE(w_->cabDir->path(), QString("C:\\cabs"));
        checkJobEnded();
    }

    void singleCabinet() {
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        // The chooser keeps the native case; an old list file of the same name is replaced.
        std::ofstream(c_ / "lists" / "set_01.ccf") << "stale";
        JobWatch watch(c_ / "lists" / "brimrun.bat", false);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 0);
        QCOMPARE(
            watch.batch,
            QByteArray("C:\\CABS\\EXTRACT /D C:\\cabs\\set_01.cab > C:\\lists\\SET_01.CAL\r\n"));
        QCOMPARE(watch.status, QString("Reading Directory of C:\\CABS\\SET_01.CAB"));
        // The comparison takes in the whole file, so it also fails if any of the word stale is
        // left. The count is 3 and not 7: without chaining the files of the next two cabinets are
        // not listed.
        QCOMPARE(readFile(c_ / "lists" / "set_01.ccf"), QByteArray("00003 C:\\cabs\\set_01.cab\r\n"
                                                                   "Cabinet SET_01.CAB\r\n"
                                                                   "readme.txt\t0\r\n"
                                                                   "setup.inf\t0\r\n"
                                                                   "system\\foo.dll\t0\r\n"));
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"set_01.ccf"}));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"SET_01.CAB"}));
        QCOMPARE(w_->li_files->text(), QString("3 &File(s) in Cabinet:"));
        QCOMPARE(w_->li_cabs->text(), QString("1 &Cabinet(s):"));
        checkJobEnded();
    }

    // The entries column follows from the set made in init: 3 files in the first cabinet alone, 7
    // in the chain. Showing the console must not change the result.
    void temporaryList_data() {
        QTest::addColumn<bool>("chained");
        QTest::addColumn<bool>("console");
        QTest::addColumn<int>("entries");
        QTest::newRow("single") << false << false << 3;
        QTest::newRow("chained") << true << false << 7;
        QTest::newRow("chained, console shown") << true << true << 7;
    }
    void temporaryList() {
        QFETCH(bool, chained);
        QFETCH(bool, console);
        QFETCH(int, entries);
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        w_->chainedCheck->setChecked(chained);
        w_->listingConsoleCheck->setChecked(console);
        w_->temporaryCheck->setChecked(true);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));
        QCOMPARE(int(seam.shown().size()), 0);
        // Neither the list file, the raw listing nor the batch file is left.
        QCOMPARE(FilesIn(c_ / "lists"), QStringList());
        // The catalogue is filled although no list file is left, so the temporary list has to be
        // read before it is deleted.
        QCOMPARE(w_->fileList1->rows().size(), entries);
        QCOMPARE(w_->li_files->text(), QString::number(entries) + " &File(s) in Cabinet:");
        checkJobEnded();
    }

    void longList() {
        // Enough entries for the reader's own progress window, read inside the job's.
        cabwriter::CabinetLayout layout;
        // 1200 entries are well above the 250 up to which the reader does without a progress
        // window of its own accord.
        for (int i = 0; i < 1200; ++i) {
            // Built in steps: GCC 12 warns falsely (-Wrestrict) about "F" + to_string(i).
            std::string name = std::to_string(i);
            name.insert(0, 1, 'F');
            name += ".TXT";
            layout.files.push_back(file(name, "x"));
        }
        layout.cabinetNames = {"big.cab"};
        cabwriter::writeCabinetSet(layout, c_ / "cabs");
        // The chooser has been showing C:\cabs since init and big.cab was written after that, so
        // its rows are read again before the name is chosen.
        w_->fileChooser->refresh();
        chooseCabinet("C:\\cabs", "big.cab", "C:\\lists");

        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));
        QCOMPARE(int(seam.shown().size()), 0);
        const QByteArray list = readFile(c_ / "lists" / "big.ccf");
        // The count is padded to five digits, 1200 to 01200. The entries keep the order in which
        // they were packed, f0.txt to f1199.txt; sorted as text, f1199.txt would not come last.
        QVERIFY(list.startsWith("01200 C:\\cabs\\big.cab\r\nCabinet BIG.CAB\r\nf0.txt\t0\r\n"));
        QVERIFY(list.endsWith("\r\nf1199.txt\t0\r\n"));
        QCOMPARE(w_->fileList1->rows().size(), 1200);
        QCOMPARE(w_->li_files->text(), QString("1200 &File(s) in Cabinet:"));
        checkJobEnded();
    }

    // An empty tool leaves the environment as it is. errorPart is the piece of the reason that
    // must reach the user: the name of the cabinet at fault, which for the chained set is the
    // second one and not the one chosen, or the missing tool.
    void listingFails_data() {
        QTest::addColumn<QString>("cabinet");
        QTest::addColumn<bool>("chained");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("not a cabinet") << "junk.cab" << false << QString() << "junk.cab";
        QTest::newRow("corrupt cabinet") << "torn.cab" << false << QString() << "torn.cab";
        QTest::newRow("missing part of a chained set")
            << "gap_01.cab" << true << QString() << "gap_02.cab";
        QTest::newRow("tool missing") << "set_01.cab" << false << "/nonexistent/brimlet-extract"
                                      << "brimlet-extract was not found";
    }
    void listingFails() {
        QFETCH(QString, cabinet);
        QFETCH(bool, chained);
        QFETCH(QString, tool);
        QFETCH(QString, errorPart);
        std::ofstream(c_ / "cabs" / "junk.cab") << "this is not a cabinet\n";
        {
            cabwriter::CabinetLayout layout;
            layout.files = {file("a.txt", "aaaa"), file("b.txt", "bbbb")};
            std::string bytes = cabwriter::buildCabinet(layout);
            bytes.resize(50);  // cut inside the file table
            cabwriter::writeFile(c_ / "cabs" / "torn.cab", bytes);
        }
        writeSet(c_ / "gap", {"gap_01.cab", "gap_02.cab", "gap_03.cab"});
        // Just the first cabinet of the set is moved beside the others. It is sound in itself, but
        // the chain leads on to gap_02.cab, which is not in C:\cabs.
        fs::rename(c_ / "gap" / "gap_01.cab", c_ / "cabs" / "gap_01.cab");
        w_->fileChooser->refresh();
        chooseCabinet("C:\\cabs", cabinet, "C:\\lists");
        w_->chainedCheck->setChecked(chained);
        loadOldCatalogue();

        // The tool's path is changed for the whole process, so the old value is put back as soon
        // as the job is over. The comparisons come after that, since a failed one leaves the
        // method at once and later tests would get the wrong tool.
        const QByteArray savedTool = qgetenv("BRIMLET_EXTRACT");
        if (!tool.isEmpty())
            qputenv("BRIMLET_EXTRACT", tool.toUtf8());
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));
        qputenv("BRIMLET_EXTRACT", savedTool);

        QCOMPARE(int(seam.shown().size()), 1);
        const platform::MessageRequest& box = seam.shown().front();
        QCOMPARE(box.icon, platform::MessageIcon::Stop);
        QCOMPARE(box.buttons, platform::MessageButtons::Ok);
        QCOMPARE(box.title, QString("Brimlet..."));
        const QStringList lines = box.text.split("\r\n");
        // Four fixed lines, the last of them empty, and then at least one line with the reason.
        // The reason may run over several lines, so they are joined before the search.
        QVERIFY2(lines.size() >= 5, qPrintable(box.text));
        QCOMPARE(lines.mid(0, 4), QStringList({"Reading Directory of",
                                               "C:\\CABS\\" + cabinet.toUpper(), "failed:", ""}));
        QVERIFY2(lines.mid(4).join(' ').contains(errorPart), qPrintable(box.text));
        QCOMPARE(seam.beeps(), 1);

        checkOldCatalogue();
        // No raw listing, no batch file, no list file.
        QCOMPARE(FilesIn(c_ / "lists"), QStringList());
        checkJobEnded();
    }

    void blanksInNames() {
        // Folders and a cabinet with blanks, and entries with blanks and UTF-8 names.
        cabwriter::CabinetLayout layout;
        // The second name has letters outside ASCII and carries the NameIsUtf8 flag beside the
        // usual attribute, which tells how its bytes are to be read.
        layout.files = {file("My Notes.TXT", "n"),
                        file("Grüße Datei.TXT", "g", 0x20 | cabwriter::attr::NameIsUtf8)};
        layout.cabinetNames = {"Disk 1.cab"};
        cabwriter::writeCabinetSet(layout, c_ / "My Cabs");
        fs::create_directories(c_ / "list files");
        chooseCabinet("C:\\My Cabs", "Disk 1.cab", "C:\\list files");

        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        JobWatch watch(c_ / "list files" / "brimrun.bat", false);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 0);
        // Each path with a blank is quoted by itself, and the redirection sign stays outside the
        // quotes; chainedSet shows the same line without quotes for names that have no blanks.
        QCOMPARE(watch.batch,
                 QByteArray("\"C:\\MY CABS\\EXTRACT\" /D \"C:\\My Cabs\\Disk 1.cab\" > "
                            "\"C:\\list files\\DISK 1.CAL\"\r\n"));
        // The case change must reach beyond ASCII and leave whole UTF-8 sequences: Grüße becomes
        // grüße. My Notes comes first here, as packed, and second in the sorted file list checked
        // below.
        QCOMPARE(readFile(c_ / "list files" / "Disk 1.ccf"),
                 QByteArray("00002 C:\\My Cabs\\Disk 1.cab\r\n"
                            "Cabinet DISK 1.CAB\r\n"
                            "my notes.txt\t0\r\n"
                            "grüße datei.txt\t0\r\n"));
        QCOMPARE(FilesIn(c_ / "list files"), QStringList({"Disk 1.ccf"}));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"grüße datei.txt", "my notes.txt"}));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"DISK 1.CAB"}));
        checkJobEnded();
    }

    void abortDuringListing() {
        loadOldCatalogue();
        w_->chainedCheck->setChecked(true);
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        // With true the watch presses Abort once the job waits for the tool. The old catalogue is
        // loaded beforehand, to show that Abort leaves it alone.
        JobWatch watch(c_ / "lists" / "brimrun.bat", true);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(watch.shows, 1);
        QCOMPARE(int(seam.shown().size()), 0);
        // The tool ran to its end: its raw listing stays; no list file is made.
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"SET_01.CAL"}));
        // set_03.cab is the last cabinet of the chain, so its line in the raw listing shows that
        // the tool was not cut short by Abort.
        QVERIFY(readFile(c_ / "lists" / "SET_01.CAL").contains(" Cabinet set_03.cab"));
        checkOldCatalogue();
        checkJobEnded();
    }

    // problem is a folder under C: to be removed, or empty for a chooser without a chosen row. The
    // expected lines name the folder in upper case, whatever its case on disk.
    void checksBeforeTheJob_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cabinet folder gone")
            << "cabs"
            << QStringList({"CAB File Drive/Path", "C:\\CABS", "is Invalid !", "",
                            "Maybe inserting Disk or CD might help..."});
        QTest::newRow("list folder gone")
            << "lists"
            << QStringList({"Destination Directory for List File", "C:\\LISTS", "is Invalid !", "",
                            "Did you Remove that Directory or is it on Disk or CD ?"});
        QTest::newRow("no cabinet chosen")
            << ""
            << QStringList({"No CAB File selected !", "",
                            "Please choose a Cabinet File in the file list first."});
    }
    void checksBeforeTheJob() {
        QFETCH(QString, problem);
        QFETCH(QStringList, lines);
        // The old catalogue comes first because it is read from C:\lists, which one of the rows
        // removes straight after.
        loadOldCatalogue();
        if (problem.isEmpty())
            w_->fileChooser->setCurrentRow(-1);
        else
            fs::remove_all(c_ / problem.toStdString());
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        JobWatch watch(c_ / "lists" / "brimrun.bat", false);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 1);
        QCOMPARE(seam.shown().front().text.split("\r\n"), lines);
        QCOMPARE(seam.shown().front().icon, platform::MessageIcon::Stop);
        // No progress window was shown, so the job was refused before the tool could be started.
        QCOMPARE(watch.shows, 0);
        // In the row that removes C:\lists there is no folder left to look into.
        if (problem != "lists")
            QCOMPARE(FilesIn(c_ / "lists"), QStringList());
        checkOldCatalogue();
        checkJobEnded();
    }

    void batchFileCannotBeWritten() {
        // A folder where the batch file should go: it can neither be deleted nor written.
        fs::create_directories(c_ / "lists" / "brimrun.bat");
        loadOldCatalogue();
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        // The path is a dummy: no batch file can be written in this test, and the watch serves
        // only to count the progress windows shown.
        JobWatch watch(c_ / "lists" / "none", false);
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 1);
        // Only the fixed beginning is compared, as the reason after it depends on the system.
        QVERIFY(seam.shown().front().text.startsWith("An Error occurred: \r\n\r\n"));
        QCOMPARE(watch.shows, 0);
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"brimrun.bat"}));
        checkOldCatalogue();
        checkJobEnded();
    }

    void listFileCannotBeCreated() {
        // A folder in the way of the list file.
        fs::create_directories(c_ / "lists" / "set_01.ccf");
        loadOldCatalogue();
        MessageSeamScope seam([](const auto&) { return MessageAnswer::Ok; });
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));

        QCOMPARE(int(seam.shown().size()), 1);
        const QStringList lines = seam.shown().front().text.split("\r\n");
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"The List File", "C:\\LISTS\\SET_01.CCF", "cannot be created:"}));
        // Three fixed lines and one with the reason.
        QCOMPARE(lines.size(), 4);
        // The raw listing is gone with the batch file; the folder is left alone.
        QCOMPARE(FilesIn(c_ / "lists"), QStringList({"set_01.ccf"}));
        QVERIFY(fs::is_directory(c_ / "lists" / "set_01.ccf"));
        checkOldCatalogue();
        checkJobEnded();
    }

    void confirmation_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("OK") << MessageAnswer::Ok << true;
        QTest::newRow("Cancel") << MessageAnswer::Cancel << false;
    }
    void confirmation() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, pressed);
        // A disabled button ignores click() and sends no clicked signal, so the OK row needs it
        // enabled for the count to reach 1.
        w_->bt_readdir->setEnabled(true);
        QSignalSpy clicks(w_->bt_readdir, &QPushButton::clicked);
        MessageSeamScope seam([answer](const auto&) { return answer; });
        // The return value and the click must agree: OK gives true and one click, Cancel gives
        // false and none. The question itself is asked once in both rows.
        QCOMPARE(app_->controller().behaviour->ConfirmAndRead(), pressed);
        QCOMPARE(int(seam.shown().size()), 1);
        const platform::MessageRequest& box = seam.shown().front();
        QCOMPARE(box.text, QString("Start Reading Directory Now?"));
        QCOMPARE(box.icon, platform::MessageIcon::Question);
        QCOMPARE(box.buttons, platform::MessageButtons::OkCancel);
        QCOMPARE(box.title, QString("Brimlet..."));
        QCOMPARE(seam.beeps(), 1);
        QCOMPARE(clicks.count(), pressed ? 1 : 0);
    }
};

QTEST_MAIN(TestListFileCreation)
#include "test_list_file_creation.moc"
