// Selecting files: the two selection modes, the coupling between the cabinet list and the
// file list, the caption with the Extract button, the menu commands and the double click.
#include <QtTest>

#include "extraction/file_selection.h"
#include "extraction/list_operations.h"
#include "extraction/selection_window.h"
#include "gui/message_seam.h"
#include "support/app_fixture.h"
#include "ui/main_window.h"
#include "ui/main_window_behaviour.h"
#include "ui/window_ports.h"

using namespace brimlet;
using brimlet::ui::CatalogueListView;

namespace {

// One list row as the tests spell it out. The name is a borrowed pointer to UTF-8 text, so its
// storage has to live until fill has run; fill turns it into a QString of its own. The cabinet
// number is what ties a file row to a cabinet row.
struct Row {
    const char* name;
    int cabinet;
};

// Replaces the rows of a list with the given ones, in the order given. The clearing and the
// appending sit between beginBulkChange and endBulkChange, which have to stay paired around them.
void fill(CatalogueListView& list, const std::vector<Row>& rows) {
    list.catalogue().beginBulkChange();
    list.rows().clear();
    for (const Row& r : rows)
        list.rows().append(QString::fromUtf8(r.name), r.cabinet);
    list.catalogue().endBulkChange();
    // An enabled list counts as one that has been read: the menu commands leave a disabled one
    // alone, as commandsDoNothingBeforeAListIsRead checks.
    list.setEnabled(true);
}

// Asks the list row by row instead of going through the selection functions under test. The result
// is in ascending row order, so expected values must be written that way too, whatever the order
// of the clicks.
std::vector<int> selectedRows(const CatalogueListView& list) {
    std::vector<int> out;
    for (int i = 0; i < list.rows().size(); ++i) {
        if (list.isRowSelected(i))
            out.push_back(i);
    }
    return out;
}

// Clicks with a real mouse event, so the list's click handling runs, unlike a change made through
// rows().setSelected. The row is scrolled into view first, because visualRect of a row outside the
// viewport gives a point the click would not reach.
void clickRow(CatalogueListView& list, int row, Qt::KeyboardModifiers mods = {}) {
    list.scrollTo(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, mods,
                      list.visualRect(list.model()->index(row, 0)).center());
}

// Two cabinets' files, sorted, with the cabinets' rows scattered.
const std::vector<Row> kFiles = {{"a.txt", 0}, {"b.txt", 1}, {"c.txt", 0},
                                 {"d.txt", 2}, {"e.txt", 1}, {"f.txt", 0}};
// Row and cabinet number agree here, so an expected row of the cabinet list can be read as a
// cabinet number. In kFiles, cabinet 0 holds rows 0, 2 and 5, cabinet 1 rows 1 and 4, and cabinet
// 2 row 3.
const std::vector<Row> kCabinets = {{"SET_01.CAB", 0}, {"SET_02.CAB", 1}, {"SET_03.CAB", 2}};

}  // namespace

// Drives a complete main window through mouse, keyboard and selection commands, then compares both
// lists and the caption. The tests share no state: init builds a new window with kFiles and
// kCabinets for each data row, and a test that needs other rows fills the list again.
class TestFileSelection : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::MainWindowSetup> app_;
    // This pointer and sel_ are borrowed from app_. They are set again by init and must not be
    // used once cleanup has destroyed the setup.
    ui::MainWindow* w_ = nullptr;
    extraction::FileSelection* sel_ = nullptr;

    // File list 1 as the selection code sees it.
    extraction::SelectionList& list1() { return app_->controller().ports->fileList(1); }

private slots:
    void init() {
        app_ = std::make_unique<testsupport::MainWindowSetup>();
        w_ = &app_->window();
        sel_ = app_->controller().selection;
        fill(*w_->fileList1, kFiles);
        fill(*w_->cabinetList, kCabinets);
        w_->show();
        // Clicks, visualRect and keyboard focus depend on a window that is really on screen, so no
        // test body starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w_));
    }
    void cleanup() { app_.reset(); }

    void captionAndExtractButton_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("caption");
        // Zero takes the singular, as one does; the plural starts at two.
        QTest::newRow("none") << 0 << "0 File selected";
        QTest::newRow("one") << 1 << "1 File selected";
        QTest::newRow("two") << 2 << "2 Files selected";
        QTest::newRow("six") << 6 << "6 Files selected";
    }
    void captionAndExtractButton() {
        QFETCH(int, selected);
        QFETCH(QString, caption);
        // With nothing to select, the range would run from 0 to -1, so the call is left out. For
        // two files it covers rows 0 to 1.
        if (selected > 0)
            extraction::SelectRange(list1(), -1, 0, selected - 1);
        // The rows were selected through the port and not by a click, so the test asks for the
        // caption and the button states itself.
        sel_->UpdateSelectionCount();
        QCOMPARE(w_->lb_selected->text(), caption);
        QCOMPARE(w_->extractButton->isEnabled(), selected != 0);
        QCOMPARE(w_->extractionConsoleCheck->isEnabled(), selected != 0);
    }

    void cabinetClickSelectsThatCabinetsFiles() {
        auto& cabs = *w_->cabinetList;
        // Set directly in the rows, so none of cabinet 0's files gets selected with it. The click
        // on row 1 must then select files 1 and 4 alone, giving a count of 2; deriving the files
        // from all highlighted cabinets would give 5.
        cabs.rows().setSelected(0, true);  // SET_01.CAB highlighted from before
        clickRow(cabs, 1);
        QCOMPARE(selectedRows(*w_->fileList1), (std::vector<int>{1, 4}));
        QCOMPARE(selectedRows(cabs), (std::vector<int>{0, 1}));  // the other row keeps its state
        QCOMPARE(w_->lb_selected->text(), QString("2 Files selected"));
        clickRow(cabs, 1);  // again: deselected, no file left
        QVERIFY(selectedRows(*w_->fileList1).empty());
        QCOMPARE(w_->lb_selected->text(), QString("0 File selected"));
    }

    void fileClickMarksTheCabinetsOfTheSelection() {
        auto& files = *w_->fileList1;
        clickRow(files, 0);
        clickRow(files, 2);
        clickRow(files, 3);
        // Rows 0 and 2 both belong to cabinet 0 and row 3 to cabinet 2, so three files mark two
        // cabinets.
        QCOMPARE(selectedRows(*w_->cabinetList), (std::vector<int>{0, 2}));
        QCOMPARE(w_->lb_selected->text(), QString("3 Files selected"));
        QCOMPARE(w_->defaultButton(), w_->extractButton);
        clickRow(files, 3);  // simple selection: a click toggles
        // Row 3 was the one selected file of cabinet 2, so its mark goes; rows 0 and 2 keep
        // cabinet 0 marked.
        QCOMPARE(selectedRows(*w_->cabinetList), (std::vector<int>{0}));
    }

    // The click handling marks exactly the cabinets that hold a selected row, whatever the
    // cabinet list showed before; rows whose index names no cabinet mark nothing.
    void cabinetsOfTheSelection_data() {
        QTest::addColumn<std::vector<int>>("selected");
        QTest::addColumn<std::vector<int>>("cabinets");
        QTest::newRow("every row")
            << std::vector<int>{0, 1, 2, 3, 4, 5, 6} << std::vector<int>{0, 1, 2};
        // Leaves out rows 1 and 6, the two files of cabinet 1. Rows 2 and 4 are selected but carry
        // -1 and 7, which match no cabinet row.
        QTest::newRow("no row of one cabinet")
            << std::vector<int>{0, 2, 3, 4, 5} << std::vector<int>{0, 2};
        QTest::newRow("only rows of no cabinet") << std::vector<int>{2, 4} << std::vector<int>{};
        QTest::newRow("the last row") << std::vector<int>{6} << std::vector<int>{1};
        QTest::newRow("nothing") << std::vector<int>{} << std::vector<int>{};
    }
    void cabinetsOfTheSelection() {
        QFETCH(std::vector<int>, selected);
        QFETCH(std::vector<int>, cabinets);
        auto& files = *w_->fileList1;
        fill(files, {{"a.txt", 0},
                     {"b.txt", 1},
                     {"c.txt", -1},
                     {"d.txt", 2},
                     {"e.txt", 7},
                     {"f.txt", 0},
                     {"g.txt", 1}});
        // The cabinet list is given marks beforehand, so the handling has to clear those without a
        // selected file as well as set the others.
        w_->cabinetList->selectRange(true, 0, -1);
        for (int row : selected)
            files.rows().setSelected(row, true);
        // One row changed through the list runs the click handling.
        if (selected.empty())
            files.setRowSelected(0, false);
        else
            files.setRowSelected(selected.back(), true);
        // Neither branch above alters the selection, since the row it names already has the state
        // it is given. The call serves to run the handling over the rows set up before it.
        QCOMPARE(selectedRows(*w_->cabinetList), cabinets);
    }

    void extendedSelectionMouse() {
        // init fills file list 1 alone; the switch to mode 2 is what brings the rows into file
        // list 2, so it has to come before any click there.
        sel_->SetSelectMode(2);
        auto& files = *w_->fileList2;
        clickRow(files, 1);
        clickRow(files, 4, Qt::ShiftModifier);
        QCOMPARE(selectedRows(files), (std::vector<int>{1, 2, 3, 4}));
        // The plain click on row 1 set the anchor and the Shift click extended it to row 4. Ctrl
        // now toggles row 2 by itself and leaves 1, 3 and 4.
        clickRow(files, 2, Qt::ControlModifier);
        QCOMPARE(selectedRows(files), (std::vector<int>{1, 3, 4}));
        clickRow(files, 5);
        QCOMPARE(selectedRows(files), (std::vector<int>{5}));
        // The plain click replaced the whole selection with row 5, a file of cabinet 0, so the
        // marks of cabinets 1 and 2 must be gone.
        QCOMPARE(selectedRows(*w_->cabinetList), (std::vector<int>{0}));
    }

    void keyboardSelection() {
        auto& simple = *w_->fileList1;
        simple.setFocus();
        simple.setCaretRow(0);
        QTest::keyClick(&simple, Qt::Key_Down);
        QVERIFY(selectedRows(simple).empty());  // the caret moves alone
        QTest::keyClick(&simple, Qt::Key_Space);
        QCOMPARE(selectedRows(simple), (std::vector<int>{1}));
        // The second half sets neither caret nor focus on file list 2: it relies on the switch
        // carrying over caret row 1 and the focus.
        sel_->SetSelectMode(2);
        auto& extended = *w_->fileList2;
        QTest::keyClick(&extended, Qt::Key_Down);
        QTest::keyClick(&extended, Qt::Key_Down, Qt::ShiftModifier);
        // Down moved the caret from 1 to 2 and selected that row in place of row 1; Shift with
        // Down extended the selection to row 3.
        QCOMPARE(selectedRows(extended), (std::vector<int>{2, 3}));
        QCOMPARE(w_->lb_selected->text(), QString("2 Files selected"));
    }

    void reverseSelectionOfFiveRows() {
        const std::vector<Row> five = {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 1}, {"e", 2}};
        fill(*w_->fileList1, five);
        // Rows 1 and 3 are both of cabinet 1. After the reversal rows 0, 2 and 4 are selected, of
        // cabinets 0, 0 and 2, so cabinet 1 must not be marked.
        w_->fileList1->rows().setSelected(1, true);
        w_->fileList1->rows().setSelected(3, true);
        sel_->ReverseSelection();
        QCOMPARE(selectedRows(*w_->fileList1), (std::vector<int>{0, 2, 4}));
        QCOMPARE(selectedRows(*w_->cabinetList), (std::vector<int>{0, 2}));
        QCOMPARE(w_->lb_selected->text(), QString("3 Files selected"));
    }

    void bulkCommandsKeepTheScrollPosition() {
        std::vector<Row> many;
        std::vector<std::string> names;
        for (int i = 0; i < 500; ++i)
            names.push_back(QString("f%1").arg(i, 4, 10, QChar('0')).toStdString());
        // A second loop, because Row keeps the pointer from c_str(): while names is still growing,
        // a reallocation could move the strings and leave earlier pointers dangling.
        for (int i = 0; i < 500; ++i)
            many.push_back({names[size_t(i)].c_str(), i % 3});
        fill(*w_->fileList1, many);
        w_->fileList1->setTopRow(200);
        // The row actually reached is read back and used as the reference. It must be above 0, or
        // a command that jumped to the top would pass unnoticed.
        const int top = w_->fileList1->topRow();
        QVERIFY(top > 0);
        sel_->ReverseSelection();
        QCOMPARE(w_->fileList1->topRow(), top);
        // Nothing was selected before, so reversing selects all 500 rows.
        QCOMPARE(extraction::GetSelCount(list1()), 500);
        sel_->DeselectAll();
        QCOMPARE(w_->fileList1->topRow(), top);
        clickRow(*w_->cabinetList, 2);
        QCOMPARE(w_->fileList1->topRow(), top);
        // Cabinet 2 has the rows whose number leaves 2 when divided by 3: 2, 5 and so on up to
        // 497, which makes 166. The click selects them without scrolling the file list to any of
        // them.
        QCOMPARE(extraction::GetSelCount(list1()), 166);
    }

    void selectAllAndDeselectAll() {
        sel_->SelectAll();
        QCOMPARE(extraction::GetSelCount(list1()), 6);
        // The six files cover all three cabinets, so the commands have to bring the cabinet list
        // along just as clicks do.
        QCOMPARE(selectedRows(*w_->cabinetList), (std::vector<int>{0, 1, 2}));
        QCOMPARE(w_->lb_selected->text(), QString("6 Files selected"));
        sel_->DeselectAll();
        QCOMPARE(extraction::GetSelCount(list1()), 0);
        QVERIFY(selectedRows(*w_->cabinetList).empty());
        QVERIFY(!w_->extractButton->isEnabled());
    }

    void commandsDoNothingBeforeAListIsRead() {
        w_->fileList1->setEnabled(false);
        w_->fileList1->rows().setSelected(1, true);
        // A text the count would never produce, so it also shows that none of the three commands
        // refreshed the caption.
        w_->lb_selected->setText("unchanged");
        sel_->SelectAll();
        sel_->ReverseSelection();
        sel_->DeselectAll();
        QCOMPARE(selectedRows(*w_->fileList1), (std::vector<int>{1}));
        QCOMPARE(w_->lb_selected->text(), QString("unchanged"));
    }

    // The two modes use two separate list widgets, and SetSelectMode swaps them. Rows, cabinet
    // numbers, selection, scroll position, caret, enabled state and focus have to move to the list
    // that appears, so the user sees one list throughout.
    void setSelectModeCarriesEverythingOver() {
        std::vector<Row> many;
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i)
            names.push_back(QString("n%1").arg(i, 3, 10, QChar('0')).toStdString());
        for (int i = 0; i < 300; ++i)
            many.push_back({names[size_t(i)].c_str(), i % 3});
        fill(*w_->fileList1, many);
        auto& one = *w_->fileList1;
        auto& two = *w_->fileList2;
        one.rows().setSelected(7, true);
        one.rows().setSelected(250, true);
        one.setTopRow(100);
        one.setCaretRow(120);
        one.setFocus();
        // Read after the caret and focus were set, since those calls could scroll the list as
        // well.
        const int top = one.topRow();

        sel_->SetSelectMode(2);
        QCOMPARE(sel_->SelectMode(), 2);
        QVERIFY(two.isVisible());
        QVERIFY(one.isHidden());
        QCOMPARE(two.rows().size(), 300);
        QCOMPARE(two.rows().name(250).toString(), QString("n250"));
        // Row 250 has cabinet 1, so a switch that copied names without their cabinet numbers would
        // be noticed.
        QCOMPARE(two.rows().value(250), 250 % 3);
        QCOMPARE(selectedRows(two), (std::vector<int>{7, 250}));
        QCOMPARE(two.topRow(), top);
        QCOMPARE(two.caretRow(), 120);
        QVERIFY(two.isEnabled());
        QVERIFY(two.hasFocus());
        QVERIFY(w_->selectionMenu->extendedSelection->isChecked());
        QVERIFY(!w_->selectionMenu->simpleSelection->isChecked());
        QCOMPARE(w_->li_files->buddy(), &two);

        // A change made in the second list must come back on the return switch: row 8 joins 7 and
        // 250 instead of the first list showing its old selection.
        two.rows().setSelected(8, true);
        sel_->SetSelectMode(1);
        QCOMPARE(selectedRows(one), (std::vector<int>{7, 8, 250}));
        QVERIFY(one.isVisible() && two.isHidden());
        QVERIFY(one.hasFocus());

        // The checked item again changes nothing and keeps its check mark.
        w_->selectionMenu->simpleSelection->trigger();
        QCOMPARE(sel_->SelectMode(), 1);
        QVERIFY(w_->selectionMenu->simpleSelection->isChecked());
        // 7 is neither of the two modes, and the call leaves mode 1 in force.
        sel_->SetSelectMode(7);
        QCOMPARE(sel_->SelectMode(), 1);
    }

    void doubleClickAsksAndKeepsTheRow_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // In simple selection a click toggles its row, so a double click could end up deselecting the
    // file it was aimed at. The row has to be selected both while the question is shown and after
    // either answer; the answer decides just whether Extract is pressed.
    void doubleClickAsksAndKeepsTheRow() {
        QFETCH(bool, ok);
        auto& files = *w_->fileList1;
        int extractClicks = 0;
        // Only the press is looked at here, not the extraction it starts.
        QObject::disconnect(w_->extractButton, &QPushButton::clicked, app_->controller().behaviour,
                            nullptr);
        // No file is selected yet, so the button would be disabled, and a disabled button emits no
        // clicked signal.
        w_->extractButton->setEnabled(true);
        connect(w_->extractButton, &QPushButton::clicked, this, [&] { ++extractClicks; });
        bool selectedWhenAsked = false;
        // Answers the question in place of a message box, which would wait for a user. The row's
        // state is recorded inside the callback because that is the moment the question is asked.
        platform::MessageSeamScope seam([&](const platform::MessageRequest&) {
            selectedWhenAsked = files.isRowSelected(2);
            return ok ? platform::MessageAnswer::Ok : platform::MessageAnswer::Cancel;
        });
        const QPoint at = files.visualRect(files.model()->index(2, 0)).center();
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(files.viewport(), Qt::LeftButton, {}, at);
        // The first click must not ask anything: one question and one beep for the whole sequence.
        QCOMPARE(int(seam.shown().size()), 1);
        const platform::MessageRequest& m = seam.shown().front();
        QCOMPARE(m.text, QString("Start Extraction Now?"));
        QCOMPARE(m.icon, platform::MessageIcon::Question);
        QCOMPARE(m.buttons, platform::MessageButtons::OkCancel);
        QCOMPARE(seam.beeps(), 1);
        QVERIFY(selectedWhenAsked);
        QVERIFY(files.isRowSelected(2));
        QCOMPARE(extractClicks, ok ? 1 : 0);
    }

    void popupMenuOnlyOverFileLists() {
        auto& cabs = *w_->cabinetList;
        QTest::mouseClick(cabs.viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!w_->selectionMenu->isVisible());
        auto& files = *w_->fileList1;
        // Queued before the right click, because that click may not return until the menu is
        // closed. The callback then runs from the menu's event loop, waits for the menu to show
        // and closes it.
        QTimer::singleShot(0, this, [this] {
            QTRY_VERIFY(w_->selectionMenu->isVisible());
            w_->selectionMenu->close();
        });
        QTest::mouseClick(files.viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!w_->selectionMenu->isVisible());
        QVERIFY(selectedRows(files).empty());  // the right button selects nothing
    }

    // The search starts at row 1 and comes to row 0 last, ignores case and compares the whole
    // text. With X, Y, X, X it finds row 2 although row 0 matches too; no match, or an empty list,
    // gives -1.
    void findExactSearchOrder_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("row 1 before row 0") << QStringList{"SET.CAB", "set.cab"} << "Set.Cab" << 1;
        QTest::newRow("row 0 last") << QStringList{"A.CAB", "B.CAB", "C.CAB"} << "a.cab" << 0;
        QTest::newRow("first after row 0") << QStringList{"X", "Y", "X", "X"} << "x" << 2;
        QTest::newRow("whole text only") << QStringList{"A.CAB", "A.CAB2"} << "A.CA" << -1;
        QTest::newRow("empty list") << QStringList{} << "A" << -1;
        QTest::newRow("one row") << QStringList{"A"} << "a" << 0;
    }
    void findExactSearchOrder() {
        QFETCH(QStringList, rows);
        QFETCH(QString, text);
        QFETCH(int, found);
        // A list on its own is enough here, without the main window. It is declared before the
        // port that refers to it and so outlives it.
        CatalogueListView view(CatalogueListView::Selection::Simple);
        for (const QString& r : rows)
            view.rows().append(r, 0);
        ui::SelectionListPort list(view);
        QCOMPARE(extraction::FindExact(list, text), found);
    }

    // GetSelItems returns the number of selected rows but sizes the vector by the number of rows:
    // three selected out of six gives 3 and a size of 6. The vector starts too short and with a
    // filler value to show that the call resizes it.
    void getSelItemsSizesByRowCount() {
        extraction::SelectRange(list1(), -1, 2, 3);
        extraction::SelectRange(list1(), 5, 5, 5);  // any non-zero flag selects
        std::vector<int> indices(2, -7);
        QCOMPARE(extraction::GetSelItems(list1(), indices), 3);
        QCOMPARE(int(indices.size()), 6);
        // The comparison stops at the returned count; the entries behind it carry no selected row.
        QCOMPARE(std::vector<int>(indices.begin(), indices.begin() + 3),
                 (std::vector<int>{2, 3, 5}));
    }
};

// Creates the application object before the test object, as widgets require, and runs the private
// slots with init and cleanup around them.
QTEST_MAIN(TestFileSelection)
#include "test_file_selection.moc"
