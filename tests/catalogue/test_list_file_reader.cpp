// Reading list files into the catalogue: the cabinet list, the sorted file list with cabinet
// indices, the captions, the progress window for long lists and Abort.
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "catalogue/list_file_reader.h"
#include "catalogue/list_file_text.h"
#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "support/catalogue_text.h"
#include "support/job_wait.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace brimlet;
using testsupport::RowNames;
using testsupport::RowValues;
namespace fs = std::filesystem;

namespace {

// Counts the progress windows loaded on the main window.
class ProgressWatch : public QObject {
public:
    // Must be made before the read starts, because it counts windows as they arrive and does not
    // look for one that is already there.
    explicit ProgressWatch(QWidget* w) { w->installEventFilter(this); }
    int loaded = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        // ChildAdded would be too early: it is sent while the child is still being constructed,
        // when qobject_cast cannot yet see it as a ProgressWindow. ChildPolished comes once the
        // child is complete.
        if (e->type() == QEvent::ChildPolished &&
            qobject_cast<ui::ProgressWindow*>(static_cast<QChildEvent*>(e)->child())) {
            ++loaded;
        }
        return false;
    }
};

}  // namespace

class TestListFileReader : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    // The drive lasts for the whole class and the window for one test, so list files written by
    // one test are still on C: in the next. Tests that depend on the contents of the folder have
    // to allow for that.
    fs::path c_;
    std::unique_ptr<testsupport::MainWindowSetup> app_;
    ui::MainWindow* w_ = nullptr;
    extraction::FileSelection* sel_ = nullptr;
    catalogue::ListFileReader* reader_ = nullptr;

    // Writes through the native path and returns the DOS path for the reader. The folder is lists
    // on disk and LISTS in the result, so each read also relies on the drive finding names
    // whatever their case. A file of the same name is replaced.
    QString write(const char* name, const QByteArray& bytes) {
        std::ofstream(c_ / "lists" / name, std::ios::binary) << bytes.toStdString();
        return QString("C:\\LISTS\\") + name;
    }

    // Makes a well-formed list with one cabinet and n files, f0.txt onwards, all with index 0. For
    // n = 3 the header begins 00003; for 400000 it begins 99999, because rightJustified pads but
    // would not shorten a longer number.
    static QByteArray entries(int n) {
        // The header keeps five digits of the count; the reader counts the lines itself.
        QByteArray body = QByteArray::number(std::min(n, 99999)).rightJustified(5, '0') +
                          " C:\\DISKS\\BIG.CAB\r\n";
        body += "Cabinet BIG.CAB\r\n";
        for (int i = 0; i < n; ++i)
            body += "f" + QByteArray::number(i) + ".txt\t0\r\n";
        return body;
    }

private slots:
    void initTestCase() {
        drive_ = std::make_unique<testsupport::TempDriveC>("D=/nonexistent-drive");
        c_ = drive_->c();
        fs::create_directories(c_ / "lists");
        // The mixed case matters: twoCabinetExample gives the folder as DISKS and expects the
        // chooser to show Disks, as it is on disk.
        fs::create_directories(c_ / "Disks");
    }

    void init() {
        app_ = std::make_unique<testsupport::MainWindowSetup>();
        w_ = &app_->window();
        sel_ = app_->controller().selection;
        reader_ = app_->controller().reader;
        // A known starting folder, so that a test can tell whether a read moved the cabinet
        // choosers or left them where they were.
        w_->cabDir->setPath("C:\\");
        w_->show();
    }
    void cleanup() { app_.reset(); }
    void cleanupTestCase() { drive_.reset(); }

    void twoCabinetExample() {
        const QString path = write("set.caf",
                                   "00003 C:\\DISKS\\SET_01.CAB\r\n"
                                   "Cabinet SET_01.CAB\r\n"
                                   "readme.txt\t0\r\n"
                                   "setup.inf\t0\r\n"
                                   "Cabinet SET_02.CAB\r\n"
                                   "setup.dll\t1\r\n");
        reader_->ReadListFile(path, false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"SET_01.CAB", "SET_02.CAB"}));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"readme.txt", "setup.dll", "setup.inf"}));
        // Sorting puts setup.dll from the second cabinet between the two files of the first, so
        // the indices must move with their names: 0, 1, 0.
        QCOMPARE(RowValues(*w_->fileList1), QList<int>({0, 1, 0}));
        // The path is kept as the header spells it, while the chooser below shows the same folder
        // in its case on disk.
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\DISKS\\SET_01.CAB"));
        QCOMPARE(w_->li_files->text(), QString("3 &File(s) in Cabinet:"));
        QCOMPARE(w_->li_cabs->text(), QString("2 &Cabinet(s):"));
        QVERIFY(w_->fileList1->isEnabled() && w_->cabinetList->isEnabled());
        QVERIFY(w_->extractDrive->isEnabled() && w_->extractDirLabel->isEnabled());
        // There are files to extract but none is selected yet, so the folder controls are on and
        // the button stays off.
        QVERIFY(!w_->extractButton->isEnabled());
        QCOMPARE(w_->lb_selected->text(), QString("0 File selected"));
        // The cabinet choosers moved to the cabinets' folder.
        QCOMPARE(w_->cabDir->path(), QString("C:\\Disks"));
        QVERIFY(!w_->ProgressWindowLoaded());
    }

    void linesOfEveryKind() {
        // The header's count of 0 does not limit the read. A file before the first Cabinet line is
        // taken, the keyword is found in lower case, and the empty line and the line of neither
        // kind are passed over.
        const QString path = write("odd.ccf",
                                   "00000 C:\\MISSING\\NET_01.CAB\r\n"
                                   "orphan.txt\t-1\r\n"
                                   "cabinet net_02.cab\r\n"
                                   "My File.TXT\t0\r\n"
                                   "not a line of either kind\r\n"
                                   "\r\n"
                                   "b.txt\t7 trailing\n"  // LF only, text after the number
                                   "A.txt\t0\r\n"
                                   "a.txt\t1\r\n");  // equal names keep file order
        reader_->ReadListFile(path, false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"NET_02.CAB"}));
        // Sorted without regard to case, while the spelling in the rows is kept. A.txt and a.txt
        // count as equal and stay in file order, which needs a stable sort; their indices 0 and 1
        // show which is which.
        QCOMPARE(RowNames(*w_->fileList1),
                 QStringList({"A.txt", "a.txt", "b.txt", "My File.TXT", "orphan.txt"}));
        // Indices are taken as they stand, without a check against the cabinets listed: 7 and -1
        // are kept although there is one cabinet. The text after the 7 is ignored.
        QCOMPARE(RowValues(*w_->fileList1), QList<int>({0, 1, 7, 0, -1}));
        // The cabinets' folder does not exist: the choosers stay where they were.
        QCOMPARE(w_->cabDir->path(), QString("C:\\"));
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\MISSING\\NET_01.CAB"));
    }

    // Every line end an editor may leave: CR LF, LF, a CR alone, a lone CR inside a CR LF
    // file, no line end after the last line.
    void lineEnds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("cabinets");
        // One expected result for all rows: the same five lines differ just in how they end, and
        // that must not show in the catalogue.
        const QStringList two{"a.txt", "b.txt"};
        const QStringList set{"SET_01.CAB", "SET_02.CAB"};
        QTest::newRow("CR LF") << QByteArray(
                                      "00002 C:\\X.CAB\r\nCabinet SET_01.CAB\r\na.txt\t0\r\n"
                                      "Cabinet SET_02.CAB\r\nb.txt\t1\r\n")
                               << two << set;
        QTest::newRow("LF") << QByteArray(
                                   "00002 C:\\X.CAB\nCabinet SET_01.CAB\na.txt\t0\n"
                                   "Cabinet SET_02.CAB\nb.txt\t1\n")
                            << two << set;
        QTest::newRow("CR") << QByteArray(
                                   "00002 C:\\X.CAB\rCabinet SET_01.CAB\ra.txt\t0\r"
                                   "Cabinet SET_02.CAB\rb.txt\t1\r")
                            << two << set;
        QTest::newRow("lone CR in CR LF")
            << QByteArray(
                   "00002 C:\\X.CAB\r\nCabinet SET_01.CAB\r\na.txt\t0\r"
                   "Cabinet SET_02.CAB\r\nb.txt\t1\r\n")
            << two << set;
        // CR CR LF is a lone CR followed by a CR LF, so an empty line lies between a.txt and the
        // next Cabinet line. It is passed over and adds no row.
        QTest::newRow("mixed, CR CR LF") << QByteArray(
                                                "00002 C:\\X.CAB\rCabinet SET_01.CAB\n"
                                                "a.txt\t0\r\r\nCabinet SET_02.CAB\r\n"
                                                "b.txt\t1\n")
                                         << two << set;
        QTest::newRow("no final line end")
            << QByteArray(
                   "00002 C:\\X.CAB\r\nCabinet SET_01.CAB\r\na.txt\t0\r\n"
                   "Cabinet SET_02.CAB\r\nb.txt\t1")
            << two << set;
    }
    void lineEnds() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, files);
        QFETCH(QStringList, cabinets);
        // Answers any message box in place of a user and records it, so an unexpected one fails
        // the check for an empty record.
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        reader_->ReadListFile(write("ends.caf", bytes), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QVERIFY(seam.shown().empty());
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\X.CAB"));
        QCOMPARE(RowNames(*w_->fileList1), files);
        QCOMPARE(RowValues(*w_->fileList1), QList<int>({0, 1}));
        QCOMPARE(RowNames(*w_->cabinetList), cabinets);
    }

    // A file larger than the blocks it is read in: a CR LF split between two blocks is one
    // line end, a name and a UTF-8 sequence split between two blocks are whole, and a byte
    // that is not UTF-8 past the first block still has the whole file decoded as
    // Windows-1252.
    void linesAcrossReadBlocks_data() {
        QTest::addColumn<QByteArray>("eAcute");
        QTest::newRow("UTF-8") << QByteArray("\xC3\xA9");
        QTest::newRow("Windows-1252") << QByteArray("\xE9");
    }
    void linesAcrossReadBlocks() {
        QFETCH(QByteArray, eAcute);
        // The positions below are worked out for blocks of this size. If the reader's block size
        // changes, this has to change with it, or the boundaries no longer fall inside the line
        // end and the letter.
        constexpr qsizetype kBlock = 64 * 1024;
        QByteArray bytes = "00003 C:\\X.CAB\r\nCabinet X.CAB\r\n";
        // The first name's CR ends the first block, its LF begins the second.
        const QByteArray first(kBlock - 3 - bytes.size(), 'a');
        bytes += first + "\t0\r\n";
        QCOMPARE(bytes.size(), kBlock + 1);
        // Long enough to bring the text near the end of the second block, and short enough for the
        // line to stay below the limit of 65536 bytes that overlongLineKeepsTheCatalogue meets.
        const QByteArray filler(kBlock - 2000, 'b');
        bytes += filler + "\t0\r\n";
        // The next name's e acute begins one byte before the end of the second block.
        const QByteArray second = QByteArray(2 * kBlock - 1 - bytes.size(), 'c') + eAcute + ".txt";
        bytes += second + "\t0\r\nz.txt\t0";
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        reader_->ReadListFile(write("blocks.ccf", bytes), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QVERIFY(seam.shown().empty());
        // Works the 1994 letters back from the length: without the accented letter, of one or two
        // bytes, and the four of .txt. The name expected is the same for both encodings.
        const QString secondName =
            QString(second.size() - eAcute.size() - 4, 'c') + QString::fromUtf8("\xC3\xA9.txt");
        QCOMPARE(RowNames(*w_->fileList1),
                 QStringList({QString::fromLatin1(first), QString::fromLatin1(filler), secondName,
                              "z.txt"}));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"X.CAB"}));
    }

    // A line far longer than any list-file line: the read stops there, the box names the
    // file and the line, and the catalogue (its cabinet path too) stays as it was.
    void overlongLineKeepsTheCatalogue() {
        reader_->ReadListFile(write("set.caf", entries(3)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // A selected row tells an untouched catalogue from one that was emptied and filled again
        // with the same names.
        w_->fileList1->setRowSelected(1, true);
        const QString path = write("long.ccf", "00002 C:\\OTHER\\A.CAB\rCabinet A.CAB\ra.txt\t0\r" +
                                                   QByteArray(70000, 'x') + "\t0\rz.txt\t0\r");
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        reader_->ReadListFile(path, false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(int(seam.shown().size()), 1);
        QCOMPARE(seam.shown()[0].icon, platform::MessageIcon::Stop);
        QCOMPARE(seam.shown()[0].text,
                 QString("The List File\r\nC:\\LISTS\\LONG.CCF\r\n"
                         "is not read: its line 4 is longer than 65536 bytes."));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"f0.txt", "f1.txt", "f2.txt"}));
        QVERIFY(w_->fileList1->isRowSelected(1));
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"BIG.CAB"}));
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\DISKS\\BIG.CAB"));
        QCOMPARE(w_->lb_selected->text(), QString("1 File selected"));
        QVERIFY(w_->fileList1->isVisible() && w_->fileList1->isEnabled());
    }

    // While a list file is read the active file list is hidden (the old rows are not left
    // on the screen), and shown again afterwards with the focus on it as before; nothing
    // else gets the focus in between (the file chooser would make Read the default).
    void fileListHiddenDuringARead_data() {
        // mode 1 works with fileList1 and mode 2 with fileList2. The case with 200 entries stays
        // below the progress window's threshold, so no second window can take the activation.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("count");  // more than 250: with the progress window
        QTest::newRow("simple, focused") << 1 << true << 2000;
        QTest::newRow("extended, focused") << 2 << true << 2000;
        QTest::newRow("simple, focus elsewhere") << 1 << false << 2000;
        QTest::newRow("extended, focused, no progress window") << 2 << true << 200;
    }
    void fileListHiddenDuringARead() {
        QFETCH(int, mode);
        QFETCH(bool, focused);
        QFETCH(int, count);
        sel_->SetSelectMode(mode);
        ui::CatalogueListView* list = mode == 2 ? w_->fileList2 : w_->fileList1;
        // A short list comes first because a file list without entries is disabled and could not
        // take the focus.
        reader_->ReadListFile(write("set.caf", entries(3)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_));
        QWidget* focus = focused ? static_cast<QWidget*>(list) : w_->cabinetList;
        focus->setFocus();
        QCOMPARE(QApplication::focusWidget(), focus);
        QPushButton* defaultButton = w_->extractButton;
        w_->setDefaultButton(defaultButton);

        bool sawHidden = false;
        QWidget* focusDuring = nullptr;
        // The cabinet list is emptied once the file list has been hidden.
        const auto connection =
            connect(&w_->cabinetList->catalogue(), &QAbstractItemModel::modelReset, this, [&] {
                // The cabinet list's model is also reset when it is filled; just the reset that
                // leaves it empty falls within the time the file lists must be hidden.
                if (w_->cabinetList->rows().empty()) {
                    sawHidden = !list->isVisible() && !w_->fileList1->isVisible() &&
                                !w_->fileList2->isVisible();
                    focusDuring = w_->focusWidget();
                }
            });
        reader_->ReadListFile(write("big.ccf", entries(count)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // The handler writes to local variables by reference, so it must be cut off before they
        // go; the window lives on until cleanup.
        disconnect(connection);
        QVERIFY(sawHidden);
        // Hiding the focused list leaves the window without a focus widget, and none may step in.
        // Focus on the cabinet list is not touched.
        QCOMPARE(focusDuring, focused ? static_cast<QWidget*>(nullptr) : focus);
        QVERIFY(list->isVisible());
        QVERIFY(!(mode == 2 ? w_->fileList1 : w_->fileList2)->isVisible());
        QCOMPARE(list->rows().size(), count);
        // The window's own focus widget is asked, as it is remembered even while another window is
        // active. The application's focus widget can be checked only where no progress window came
        // up.
        QCOMPARE(w_->focusWidget(), focus);
        if (count <= 250)  // no other window took the activation meanwhile
            QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(w_->defaultButton(), defaultButton);
    }

    void headerOnly() {
        // The count of 3 in this header is not backed by entries. Both reads here have just a
        // header line, which is enough for a valid list: the result is an empty catalogue with its
        // controls off.
        reader_->ReadListFile(write("set.caf", "00003 C:\\DISKS\\SET_01.CAB\r\n"), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        reader_->ReadListFile(write("empty.ccf", "00000 C:\\DISKS\\X.CAB\r\n"), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QVERIFY(w_->fileList1->rows().empty() && w_->cabinetList->rows().empty());
        QCOMPARE(w_->li_files->text(), QString("0 &File(s) in Cabinet:"));
        QCOMPARE(w_->li_cabs->text(), QString("0 &Cabinet(s):"));
        QVERIFY(!w_->extractDrive->isEnabled() && !w_->extractDir->isEnabled());
        QVERIFY(!w_->extractButton->isEnabled());
        QVERIFY(!w_->fileList1->isEnabled());
    }

    void unreadableFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << "NONE.CCF" << QByteArray();
        QTest::newRow("empty") << "empty0.ccf" << QByteArray("");
        // The first line has to be a header. Without one the file is refused, although the lines
        // in it would be good entries.
        QTest::newRow("no header") << "nohead.ccf" << QByteArray("Cabinet A.CAB\r\na.txt\t0\r\n");
    }
    void unreadableFiles() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        reader_->ReadListFile(write("set.caf", entries(3)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(w_->fileList1->rows().size(), 3);
        // NONE.CCF serves as a marker: that row writes no file, so the path leads nowhere. The
        // other rows write their bytes first.
        const QString path =
            file == "NONE.CCF" ? "C:\\LISTS\\NONE.CCF" : write(file.toUtf8().constData(), bytes);
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        reader_->ReadListFile(path, false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(int(seam.shown().size()), 1);
        QVERIFY(seam.shown().front().text.contains(path.toUpper()));
        QCOMPARE(seam.shown().front().icon, platform::MessageIcon::Stop);
        // A list that cannot be read at all empties the catalogue, whereas the overlong line met
        // in the middle of a file leaves the old one standing.
        QVERIFY(w_->fileList1->rows().empty() && w_->cabinetList->rows().empty());
        QCOMPARE(w_->li_files->text(), QString("0 &File(s) in Cabinet:"));
    }

    // 250 entries are the most that are read without a progress window; 251 bring it up. If the
    // caller asks for it, it comes for 3 entries as well.
    void progressWindowThreshold_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("shown");
        QTest::newRow("250") << 250 << false << false;
        QTest::newRow("251") << 251 << false << true;
        QTest::newRow("asked for") << 3 << true << true;
    }
    void progressWindowThreshold() {
        QFETCH(int, count);
        QFETCH(bool, asked);
        QFETCH(bool, shown);
        // The window is gone again by the time the read is over, so looking for it afterwards
        // would tell nothing; its arrival has to be counted.
        ProgressWatch watch(w_);
        reader_->ReadListFile(write("n.ccf", entries(count)), asked);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(watch.loaded > 0, shown);
        QCOMPARE(w_->fileList1->rows().size(), count);
        QVERIFY(!w_->ProgressWindowLoaded());  // unloaded at the end either way
    }

    // The extension decides: .ccf names the file, .caf adds that it is chained, and .ctf leaves
    // the line that was there before.
    void statusLineByExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("status");
        QTest::newRow("ccf") << "one.ccf"
                             << "Reading List File C:\\LISTS\\ONE.CCF";
        QTest::newRow("caf") << "set.caf"
                             << "Reading List File C:\\LISTS\\SET.CAF and chained";
        QTest::newRow("ctf keeps the line") << "tmp.ctf"
                                            << "Listing C:\\DISKS";
    }
    void statusLineByExtension() {
        QFETCH(QString, file);
        QFETCH(QString, status);
        w_->LoadProgressWindow().statusLine()->setText("Listing C:\\DISKS");
        QString seen;
        // The timer is set before the read starts but fires only when the event loop runs, which
        // is inside WaitForJob. By then the read has set its status line and the progress window
        // is still loaded.
        QTimer::singleShot(0, this, [&] { seen = w_->LoadProgressWindow().statusLine()->text(); });
        reader_->ReadListFile(write(file.toUtf8().constData(), entries(2)), true);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(seen, status);
    }

    void abortLeavesEmptyLists() {
        reader_->ReadListFile(write("set.caf", entries(3)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // Fires in the first turns of the event loop. 20000 entries bring up the progress window
        // and keep the read going until the click arrives.
        QTimer::singleShot(0, this, [this] { w_->LoadProgressWindow().abortButton()->click(); });
        const QString path = write("big.ccf", entries(20000));
        reader_->ReadListFile(path, false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // Abort restores nothing: neither the three old rows nor part of the new ones are shown,
        // yet the cabinet path stays set.
        QVERIFY(w_->fileList1->rows().empty());
        QVERIFY(w_->cabinetList->rows().empty());
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\DISKS\\BIG.CAB"));
        QCOMPARE(w_->li_files->text(), QString("0 &File(s) in Cabinet:"));
        QVERIFY(!w_->ProgressWindowLoaded());
    }

    void fillsTheActiveList() {
        sel_->SetSelectMode(2);
        reader_->ReadListFile(write("one.ccf", entries(4)), false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // The read goes to the list of the mode in force at the time, so the mode has to be set
        // before it starts; the other list stays empty.
        QCOMPARE(w_->fileList2->rows().size(), 4);
        QVERIFY(w_->fileList1->rows().empty());
        QVERIFY(w_->fileList2->isEnabled());
    }

    void windows1252Names() {
        // E9 followed by a blank is not valid UTF-8, so the whole file is taken as Windows-1252,
        // where E9 is é and 80 is €. The second file is valid UTF-8 and must not be decoded in
        // that way.
        reader_->ReadListFile(write("old.ccf",
                                    "00001 C:\\X.CAB\r\nCabinet X.CAB\r\n"
                                    "caf\xe9 \x80.txt\t0\r\n"),
                              false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({QString::fromUtf8("café €.txt")}));
        reader_->ReadListFile(write("new.ccf",
                                    "00001 C:\\X.CAB\r\nCabinet X.CAB\r\n"
                                    "Grüße.txt\t0\r\n"),
                              false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        QCOMPARE(RowNames(*w_->fileList1), QStringList({QString::fromUtf8("Grüße.txt")}));
        // A byte-order mark before the header.
        reader_->ReadListFile(write("bom.ccf",
                                    "\xEF\xBB\xBF"
                                    "00001 C:\\X.CAB\r\nCabinet X.CAB\r\n"
                                    "a.txt\t0\r\n"),
                              false);
        QVERIFY(testsupport::WaitForJob(*reader_));
        // The mark must be dropped before the header is looked at, or the first line would not
        // begin with its digits and the file would be refused.
        QCOMPARE(RowNames(*w_->fileList1), QStringList({"a.txt"}));
        QCOMPARE(reader_->CurrentCabinetPath, QString("C:\\X.CAB"));
    }

    // Parsing stops at the first character that does not fit, and text without a leading number
    // gives 0. Too large a number is held at 2147483647, the greatest 32-bit value, and does not
    // wrap.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << "00251" << qint64(251);
        QTest::newRow("trailing text") << "7 x" << qint64(7);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("none") << "x1" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("huge") << "99999999999999999999" << qint64(2147483647);
    }
    // Read in list-file mode reads only a highlighted file: with none chosen, or a row that
    // only has the focus frame (as after a File Type switch), it says so and reads nothing.
    void readButtonWithoutAChosenListFile_data() {
        QTest::addColumn<bool>("focusFrame");
        QTest::newRow("no row") << false;
        QTest::newRow("focus frame only") << true;
    }
    void readButtonWithoutAChosenListFile() {
        QFETCH(bool, focusFrame);
        write("set.caf", "00001 C:\\DISKS\\SET_01.CAB\r\nCabinet SET_01.CAB\r\nreadme.txt\t0\r\n");
        w_->fileType->addItems({"Cabinet File", "Cabinet Listfile"});
        // Index 1 is the second of the two entries just added, and puts the Read button into
        // list-file mode.
        w_->fileType->setCurrentIndex(1);
        QVERIFY(w_->listDir->setPath("C:\\LISTS"));
        w_->fileChooser->setPath("C:\\LISTS");
        // Selection and current row are separate in the chooser, so both are cleared to reach a
        // state with neither a highlight nor a focus frame.
        w_->fileChooser->clearSelection();
        w_->fileChooser->setCurrentItem(nullptr);
        // NoUpdate moves the current row without selecting it, which gives the frame without the
        // highlight.
        if (focusFrame)
            w_->fileChooser->setCurrentItem(w_->fileChooser->item(0),
                                            QItemSelectionModel::NoUpdate);
        w_->bt_readdir->setEnabled(true);
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        w_->bt_readdir->click();
        QCOMPARE(int(seam.shown().size()), 1);
        QCOMPARE(seam.shown()[0].text,
                 QString("No CAB List File selected !\r\n\r\n"
                         "Please choose a List File in the file list first."));
        QCOMPARE(seam.shown()[0].icon, platform::MessageIcon::Stop);
        QCOMPARE(w_->cabinetList->rows().size(), 0);
        // Highlighted, it is read.
        w_->fileChooser->setFileName("set.caf");
        w_->bt_readdir->click();
        QVERIFY(testsupport::WaitForJob(*reader_));
        // Still the one box from the first click: the second click read the file without a
        // complaint.
        QCOMPARE(int(seam.shown().size()), 1);
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"SET_01.CAB"}));
    }

    // Alt+A puts the focus frame on the first list file without highlighting it; Home
    // highlights it, as in a list box, and Read reads it.
    void homeChoosesTheFirstListFile() {
        // The name is chosen to sort before the list files that other tests have left in the same
        // folder, so it is sure to be row 0.
        write("a_first.ccf", "00001 C:\\DISKS\\FIRST.CAB\r\nCabinet FIRST.CAB\r\na.txt\t0\r\n");
        w_->fileType->addItems({"Cabinet File", "Cabinet Listfile"});
        w_->fileType->setCurrentIndex(1);
        QVERIFY(w_->listDir->setPath("C:\\LISTS"));
        w_->fileChooser->setPath("C:\\LISTS");
        w_->fileChooser->clearSelection();
        w_->fileChooser->setCurrentItem(nullptr);
        w_->fileChooser->setEnabled(true);
        w_->fi_q->setEnabled(true);
        w_->bt_readdir->setEnabled(true);
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_));
        QTest::keyClick(w_, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w_->fileChooser);
        // Row 0 is current but fileName() is empty: it reports a highlighted row, not one that
        // merely has the frame. Home, sent next, is what turns the frame into a choice.
        QCOMPARE(w_->fileChooser->currentRow(), 0);
        QCOMPARE(w_->fileChooser->fileName(), QString());
        QTest::keyClick(w_->fileChooser, Qt::Key_Home);
        QCOMPARE(w_->fileChooser->fileName(), QString("a_first.ccf"));
        platform::MessageSeamScope seam([](const auto&) { return platform::MessageAnswer::Ok; });
        w_->bt_readdir->click();
        QVERIFY(testsupport::WaitForJob(*reader_));
        QVERIFY(seam.shown().empty());
        QCOMPARE(RowNames(*w_->cabinetList), QStringList({"FIRST.CAB"}));
    }

    // A long read goes on from the event loop: the call returns at once, other events are
    // met between its slices, and its end is told once.
    void longReadGoesOnBetweenEvents() {
        const QString path = write("long.ccf", entries(400000));
        QSignalSpy ended(reader_, &catalogue::ListFileReader::finished);
        int turnsDuringRead = 0;
        QTimer ticker;
        ticker.setInterval(0);
        // running() counts as 1 while the read goes on and as 0 afterwards, so the sum is the
        // number of timer turns that fell within the read. An interval of 0 gives the timer a turn
        // whenever the loop comes round.
        connect(&ticker, &QTimer::timeout, this, [&] { turnsDuringRead += reader_->running(); });
        reader_->ReadListFile(path, false);
        // Nothing has turned the event loop since the call, so the read cannot be over if it
        // returned at once, and no rows may be there yet.
        QVERIFY(reader_->running());
        QCOMPARE(w_->fileList1->rows().size(), 0);
        ticker.start();
        QVERIFY(testsupport::WaitForJob(*reader_));
        ticker.stop();
        // More than one turn shows that the read gave way repeatedly and did not do its work in a
        // single slice.
        QVERIFY(turnsDuringRead > 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(w_->fileList1->rows().size(), 400000);
        // The caption comes from the lines counted, not from the header, which says 99999 for this
        // file.
        QCOMPARE(w_->li_files->text(), QString("400000 &File(s) in Cabinet:"));
    }

    // The window and its reader destroyed while a read runs (the program ending): nothing of
    // the read is left to run on.
    void windowGoneDuringRead() {
        reader_->ReadListFile(write("long.ccf", entries(90000)), false);
        QVERIFY(reader_->running());
        // Lets the read get under way, so that the window is destroyed with work still queued and
        // not merely before the first slice.
        QCoreApplication::processEvents();
        app_.reset();
        // Time for anything left behind to run: a slice that still reached for the destroyed
        // reader or window would show itself here. The reset in cleanup then finds nothing to
        // destroy.
        QTest::qWait(20);
    }

    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(catalogue::LeadingNumber(text), value);
    }
};

QTEST_MAIN(TestListFileReader)
#include "test_list_file_reader.moc"
