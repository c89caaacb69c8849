// The drive, directory and file choosers of the main window.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/catalogue_list_view.h"
#include "ui/directory_chooser.h"
#include "ui/drive_chooser.h"
#include "ui/file_chooser.h"

using namespace brimlet::ui;
using brimlet::platform::DosDrives;
namespace fs = std::filesystem;

namespace {

// Trims the rows because the directory chooser indents its entries with blanks. The comparisons
// therefore cover names and their order, not the depth at which a row is drawn.
QStringList texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text().trimmed();
    return out;
}

// The rows highlighted in a chooser or a catalogue list.
QList<int> highlighted(QAbstractItemView& view) {
    // Callers compare the result with no row or a single row. That matters because
    // selectedIndexes() promises no order, while the catalogue branch yields ascending rows.
    QList<int> out;
    // The catalogue is asked through isRowSelected(), row by row. The cast gives null for the two
    // choosers, which are read through their selection model instead.
    if (auto* list = qobject_cast<CatalogueListView*>(&view)) {
        for (int i = 0; i < list->rows().size(); ++i) {
            if (list->isRowSelected(i))
                out << i;
        }
        return out;
    }
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
        out << index.row();
    return out;
}

}  // namespace

// The tests share one folder tree and one drive map, built once before the first of them, so a
// test that changes either puts it back before it ends.
class TestChoosers : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_;
    // Root folder of the temporary drive C as a host path, empty until initTestCase() has run.
    fs::path c_;

private slots:
    void initTestCase() {
        c_ = drive_.c();
        fs::create_directories(c_ / "Cabs" / "disk2");
        fs::create_directories(c_ / "Cabs" / "Disk1");
        fs::create_directories(c_ / "Cabs" / ".cache");
        // Five of these are visible regular files, the number of rows the caret test counts on.
        // ".x.cab" fits "*.cab" and must still be left out because it is hidden, as ".cache" must
        // be among the folders.
        for (const char* name : {"b.CAB", "a.cab", "list.CAF", "one.ccf", "readme.txt", ".x.cab"}) {
            std::ofstream(c_ / "Cabs" / name) << "x";
        }
        // A folder whose name fits "*.cab": the directory chooser has to list it and the file
        // chooser must not.
        fs::create_directories(c_ / "Cabs" / "folder.cab");
        // A named pipe fits the pattern too but is no regular file. Opening one for reading
        // normally blocks until a writer appears.
        QCOMPARE(::mkfifo((c_ / "Cabs" / "fifo.cab").c_str(), 0644), 0);
        fs::create_directories(drive_.root() / "d");
        // Adds drive D to the map, so a drive chooser built afterwards has two entries.
        drive_.setMoreDrives("D=" + (drive_.root() / "d").string());
    }

    void driveChooserListsTheMap() {
        DriveChooser chooser;
        QCOMPARE(chooser.count(), 2);
        QCOMPARE(chooser.itemText(0), QString("c: [%1]").arg(QString::fromStdString(c_.string())));
        QCOMPARE(chooser.drive(), QChar('C'));
        QSignalSpy changed(&chooser, &DriveChooser::driveChanged);
        // Only the drive letter counts, in either case: "d:\anything" selects D although no such
        // folder was created there.
        chooser.setDrive("d:\\anything");
        QCOMPARE(chooser.drive(), QChar('D'));
        QCOMPARE(changed.count(), 1);
        chooser.setDrive("Q:");  // not mapped: nothing changes
        QCOMPARE(chooser.drive(), QChar('D'));
        QCOMPARE(changed.count(), 1);
    }

    void directoryChooserShowsAncestorsThenSubfolders() {
        DirectoryChooser chooser;
        QSignalSpy changed(&chooser, &DirectoryChooser::pathChanged);
        QVERIFY(chooser.setPath("C:\\CABS"));
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));  // the names as on disk
        QCOMPARE(changed.count(), 1);
        // Root, the folder itself, then its sub-folders sorted without regard to case;
        // hidden folders are left out.
        QCOMPARE(texts(chooser), QStringList({"c:\\", "Cabs", "Disk1", "disk2", "folder.cab"}));
        // The current row is the open folder itself, not the first row: for C:\Cabs the root is
        // row 0 and Cabs row 1.
        QCOMPARE(chooser.currentRow(), 1);

        // A path that can't be opened returns false, keeps the old folder and emits nothing; the
        // count checked below covers this call as well.
        QVERIFY(!chooser.setPath("C:\\CABS\\MISSING"));
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        // True means that the folder is open, not that it changed.
        QVERIFY(chooser.setPath("C:\\Cabs"));
        QCOMPARE(changed.count(), 1);  // the same folder again is no change
    }

    void directoryChooserOpensOnSingleClick() {
        DirectoryChooser chooser;
        chooser.resize(200, 300);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QVERIFY(chooser.setPath("C:\\Cabs"));
        // Rows at this point are 0 "c:\", 1 "Cabs", 2 "Disk1". A click opens another folder and so
        // changes the rows, which is why each later click asks for its item afresh.
        QListWidgetItem* disk1 = chooser.item(2);
        QTest::mouseClick(chooser.viewport(), Qt::LeftButton, {},
                          chooser.visualItemRect(disk1).center());
        QCOMPARE(chooser.path(), QString("C:\\Cabs\\Disk1"));
        // Up again through an ancestor.
        QTest::mouseClick(chooser.viewport(), Qt::LeftButton, {},
                          chooser.visualItemRect(chooser.item(0)).center());
        QCOMPARE(chooser.path(), QString("C:\\"));
        QSignalSpy right(&chooser, &DirectoryChooser::rightButtonPressed);
        // Row 1 is a sub-folder of the root here, so a left click on it would change the path. The
        // unchanged path below thus tells the two buttons apart.
        QTest::mouseClick(chooser.viewport(), Qt::RightButton, {},
                          chooser.visualItemRect(chooser.item(1)).center());
        QCOMPARE(right.count(), 1);
        QCOMPARE(chooser.path(), QString("C:\\"));  // the right button opens nothing
    }

    void directoryChooserOnADrive() {
        DirectoryChooser chooser;
        QVERIFY(DosDrives::instance().setCurrentDirectory("C:\\Cabs"));
        QVERIFY(chooser.setPath("C:"));  // a drive opens its current directory
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        // The current directory belongs to the shared DosDrives instance, not to the chooser, so
        // it is set back to the root for the tests that follow.
        QVERIFY(DosDrives::instance().setCurrentDirectory("C:\\"));
    }

    void fileChooserPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        // Patterns match without regard to case in both directions: "*.cab" finds b.CAB, and
        // "?.CAB" below finds a.cab. A semicolon separates alternatives.
        QTest::newRow("cabinets") << "*.cab" << QStringList{"a.cab", "b.CAB"};
        QTest::newRow("list files") << "*.caf;*.ccf" << QStringList{"list.CAF", "one.ccf"};
        QTest::newRow("question mark") << "?.CAB" << QStringList{"a.cab", "b.CAB"};
        QTest::newRow("all") << "*.*"
                             << QStringList{"a.cab", "b.CAB", "list.CAF", "one.ccf", "readme.txt"};
        QTest::newRow("none") << "*.zip" << QStringList{};
    }
    void fileChooserPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        FileChooser chooser;
        chooser.setPattern(pattern);
        chooser.setPath("c:\\cabs");
        // No hidden file, no folder, no special file, whatever its name.
        QCOMPARE(texts(chooser), files);
    }

    // Home, End, Page Up, Page Down and the arrows highlight the row they land on, as in a
    // list box, also when the caret is on that row already: the focus frame alone on the
    // first row (as the list shows it when it gets the focus) and Home, or the last row and
    // End. A list of simple selection (the catalogue's first) moves only its caret.
    void caretKeysAtTheEnds_data() {
        QTest::addColumn<QString>("list");
        // Held as an int and turned back into a Qt::Key when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("atLast");  // the caret on the last row, else on the first
        QTest::addColumn<bool>("highlights");
        const std::pair<const char*, bool> lists[] = {{"file chooser", true},
                                                      {"directory chooser", true},
                                                      {"catalogue, extended", true},
                                                      {"catalogue, simple", false}};
        // None of these keys can move the caret up from the first row, nor those of the next table
        // down from the last, so a highlight can't come from a change of row. Four lists with
        // eight keys each make 32 cases.
        const std::pair<const char*, int> firstKeys[] = {{"Home", Qt::Key_Home},
                                                         {"Up", Qt::Key_Up},
                                                         {"PgUp", Qt::Key_PageUp},
                                                         {"Left", Qt::Key_Left}};
        const std::pair<const char*, int> lastKeys[] = {{"End", Qt::Key_End},
                                                        {"Down", Qt::Key_Down},
                                                        {"PgDn", Qt::Key_PageDown},
                                                        {"Right", Qt::Key_Right}};
        for (const auto& [list, highlights] : lists) {
            for (const auto& [name, key] : firstKeys) {
                QTest::addRow("%s, %s on the first row", list, name)
                    << list << key << false << highlights;
            }
            for (const auto& [name, key] : lastKeys) {
                QTest::addRow("%s, %s on the last row", list, name)
                    << list << key << true << highlights;
            }
        }
    }
    void caretKeysAtTheEnds() {
        QFETCH(QString, list);
        QFETCH(int, key);
        QFETCH(bool, atLast);
        QFETCH(bool, highlights);
        FileChooser files;
        DirectoryChooser dirs;
        CatalogueListView extended(CatalogueListView::Selection::Extended);
        CatalogueListView simple(CatalogueListView::Selection::Simple);
        for (CatalogueListView* view : {&extended, &simple}) {
            view->catalogue().beginBulkChange();
            for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
                view->rows().append(QString::fromLatin1(name), 0);
            view->catalogue().endBulkChange();
        }
        files.setPattern("*.*");
        files.setPath("C:\\Cabs");
        QVERIFY(dirs.setPath("C:\\Cabs"));
        // The keys have to equal the list names in the data function, since at() throws on an
        // unknown one.
        const std::map<QString, QAbstractItemView*> views{{"file chooser", &files},
                                                          {"directory chooser", &dirs},
                                                          {"catalogue, extended", &extended},
                                                          {"catalogue, simple", &simple}};
        QAbstractItemView* view = views.at(list);
        const int rows = view->model()->rowCount();
        // Each view has five rows by its own route: five visible files, root plus Cabs plus three
        // sub-folders, or five appended names. A folder that was not read would show up here.
        QCOMPARE(rows, 5);
        view->resize(200, 400);
        view->show();
        view->activateWindow();
        // Key events and focus depend on an active window, so the focus is set only after this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(view));
        // The focus frame alone: nothing highlighted.
        view->clearSelection();
        view->setFocus(Qt::TabFocusReason);
        const int caret = atLast ? rows - 1 : 0;
        // NoUpdate moves the caret and leaves the selection alone; the view's own
        // setCurrentIndex() could select the row as well.
        view->selectionModel()->setCurrentIndex(view->model()->index(caret, 0),
                                                QItemSelectionModel::NoUpdate);
        // Checked before the key is sent, so that a highlight found afterwards must come from the
        // key.
        QCOMPARE(highlighted(*view), QList<int>());

        QTest::keyClick(view, Qt::Key(key));

        QCOMPARE(view->currentIndex().row(), caret);
        QCOMPARE(highlighted(*view), highlights ? QList<int>{caret} : QList<int>());
        if (view == &files)  // Read takes the highlighted file
            QCOMPARE(files.fileName(), files.item(caret)->text());
        if (view == &dirs)  // a key moves the highlight, it opens nothing
            QCOMPARE(dirs.path(), QString("C:\\Cabs"));
    }

    void fileChooserNotifies() {
        FileChooser chooser;
        QSignalSpy path(&chooser, &FileChooser::pathChanged);
        QSignalSpy pattern(&chooser, &FileChooser::patternChanged);
        chooser.setPath("C:\\cabs");
        chooser.setPattern("*.cab");
        // Repeating the pattern is no change, hence one signal for two calls.
        chooser.setPattern("*.cab");
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        QCOMPARE(path.count(), 1);
        QCOMPARE(pattern.count(), 1);
        // The name is matched without regard to case, and fileName() then gives the spelling on
        // disk.
        chooser.setFileName("B.cab");
        QCOMPARE(chooser.fileName(), QString("b.CAB"));
        // A file that appears is shown after a refresh, and the choice is kept.
        std::ofstream(c_ / "Cabs" / "c.cab") << "x";
        // Reads the folder again: a.cab, b.CAB and the new c.cab make three rows.
        chooser.refresh();
        QCOMPARE(chooser.count(), 3);
        QCOMPARE(chooser.fileName(), QString("b.CAB"));
        fs::remove(c_ / "Cabs" / "c.cab");
    }
};

// Supplies main() with the QApplication that must exist before any widget is built. The moc file
// is included here because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestChoosers)
#include "test_choosers.moc"
