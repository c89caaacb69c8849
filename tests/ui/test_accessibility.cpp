// What assistive technology sees, through QAccessible: the seven lists named after their
// captions, each catalogue row's selected state after clicks, row actions and the table
// interface selecting as a click does (with the coupling to the cabinet list and the
// selection caption), the main window a frame, the progress markers one progress
// indicator, the about and progress windows modal. The window is the program's own, started
// with a list file of three cabinets (two entries each) on its command line.
#include <QAccessible>
#include <QtTest>

#include <map>
#include <memory>

#include "app/launch.h"
#include "app/open_file.h"
#include "app/outside_fixture.h"
#include "gui/message_seam.h"
#include "modal_answer.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace brimlet;
using outside_test::Home;
using outside_test::q;

namespace {

struct Started {
    Home home;
    std::unique_ptr<platform::SingleInstance> instance =
        std::make_unique<platform::SingleInstance>();
    std::unique_ptr<ui::MainWindow> window;
};

// The program started on C:\Lists\SAVED.caf with the given selection mode (1 or 2).
std::unique_ptr<Started> startOnListFile(int selectMode) {
    auto s = std::make_unique<Started>();
    outside_test::writeListFile(s->home.c() / "Lists" / "SAVED.caf",
                                {"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"});
    s->home.settings("SelectMode=" + std::to_string(selectMode) + "\r\n");
    s->home.enter();
    platform::StartRequest request;
    request.file = q(s->home.c() / "Lists" / "SAVED.caf");
    s->window = app::Launch(*s->instance, request);
    QCoreApplication::processEvents();  // the start's file is opened from the event loop
    // and read in slices.
    if (!s->window || !QTest::qWaitFor([&] { return !app::JobRunning(*s->window); }, 60000))
        qFatal("the start's list file was not read");
    return s;
}

QAccessibleInterface* of(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// The rows whose interfaces report the selected state.
QList<int> selectedStates(QAccessibleInterface* list) {
    QList<int> rows;
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->state().selected)
            rows << i;
    }
    return rows;
}

void clickRow(ui::CatalogueListView* list, int row) {
    const QRect r = list->visualRect(list->catalogue().index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void listsAreNamedAfterTheirCaptions_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("file list 1") << "fileList1"
                                     << "6 File(s) in Cabinet:";
        QTest::newRow("file list 2") << "fileList2"
                                     << "6 File(s) in Cabinet:";
        QTest::newRow("cabinet list") << "cabinetList"
                                      << "3 Cabinet(s):";
        QTest::newRow("file chooser") << "fileChooser"
                                      << "CAB List Files:";
        QTest::newRow("cabinet folders") << "cabDir"
                                         << "CAB Files Directory:";
        QTest::newRow("list-file folders") << "listDir"
                                           << "List Files Directory:";
        QTest::newRow("destination folders") << "extractDir"
                                             << "Extract to Directory:";
    }

    void listsAreNamedAfterTheirCaptions() {
        QFETCH(QString, list);
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        const std::map<QString, QWidget*> lists = {
            {"fileList1", w.fileList1},     {"fileList2", w.fileList2},
            {"cabinetList", w.cabinetList}, {"fileChooser", w.fileChooser},
            {"cabDir", w.cabDir},           {"listDir", w.listDir},
            {"extractDir", w.extractDir}};
        QAccessibleInterface* iface = of(lists.at(list));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QTEST(iface->text(QAccessible::Name), "name");
    }

    // The names follow their captions: the counts, and the file chooser's File Type.
    void namesFollowTheCaptions() {
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        w.fileType->setCurrentIndex(0);  // empties the catalogue
        QCOMPARE(of(w.fileChooser)->text(QAccessible::Name), QString("CAB Files:"));
        QCOMPARE(of(w.fileList1)->text(QAccessible::Name), QString("0 File(s) in Cabinet:"));
        QCOMPARE(of(w.cabinetList)->text(QAccessible::Name), QString("0 Cabinet(s):"));
        QCOMPARE(of(w.fileList1)->childCount(), 0);
    }

    // Rows as a user clicks them: the clicked file row and its cabinet's row report the
    // selected state, the others not; a second click (simple selection) takes it back.
    void rowStatesAfterClicks() {
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        QAccessibleInterface* files = of(w.fileList1);
        QAccessibleInterface* cabinets = of(w.cabinetList);
        QCOMPARE(files->childCount(), 6);
        QCOMPARE(files->child(2)->text(QAccessible::Name), QString("entry1_0.txt"));
        QCOMPARE(files->child(2)->role(), QAccessible::ListItem);
        QVERIFY(files->child(2)->state().selectable);

        clickRow(w.fileList1, 2);
        QCOMPARE(selectedStates(files), QList<int>{2});
        QCOMPARE(selectedStates(cabinets), QList<int>{1});
        QCOMPARE(files->indexOfChild(files->child(2)), 2);
        clickRow(w.fileList1, 2);
        QCOMPARE(selectedStates(files), QList<int>{});
        QCOMPARE(selectedStates(cabinets), QList<int>{});
        // A click on a cabinet selects its files.
        clickRow(w.cabinetList, 2);
        QCOMPARE(selectedStates(files), (QList<int>{4, 5}));
    }

    // Row actions and the table interface, in both selection modes: each step is what a
    // click (or Ctrl+click) does, with the cabinet list and the caption following.
    void rowActionsSelectAsAClickDoes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("cabinets");
        QTest::addColumn<QString>("caption");
        using L = QStringList;
        using R = QList<int>;
        QTest::newRow("simple: Toggle adds a row")
            << 1 << L{"click 0", "Toggle 3"} << R{0, 3} << R{0, 1} << "2 Files selected";
        QTest::newRow("simple: Toggle twice")
            << 1 << L{"Toggle 3", "Toggle 3"} << R{} << R{} << "0 File selected";
        QTest::newRow("simple: Press toggles as a click")
            << 1 << L{"click 0", "Press 5", "Press 0"} << R{5} << R{2} << "1 File selected";
        QTest::newRow("simple: selectRow keeps a selected row")
            << 1 << L{"click 1", "selectRow 1"} << R{1} << R{0} << "1 File selected";
        QTest::newRow("extended: Toggle adds a row")
            << 2 << L{"click 0", "Toggle 3"} << R{0, 3} << R{0, 1} << "2 Files selected";
        QTest::newRow("extended: Press selects that row only")
            << 2 << L{"click 0", "Toggle 3", "Press 4"} << R{4} << R{2} << "1 File selected";
        QTest::newRow("extended: selectRow adds, unselectRow takes away")
            << 2 << L{"click 0", "selectRow 5", "unselectRow 0"} << R{5} << R{2}
            << "1 File selected";
        QTest::newRow("disabled list: nothing")
            << 1 << L{"disable", "Toggle 0", "selectRow 1"} << R{} << R{} << "0 File selected";
    }

    void rowActionsSelectAsAClickDoes() {
        QFETCH(int, mode);
        QFETCH(QStringList, steps);
        const auto s = startOnListFile(mode);
        ui::MainWindow& w = *s->window;
        ui::CatalogueListView* list = mode == 1 ? w.fileList1 : w.fileList2;
        QVERIFY(list->isVisible());
        QAccessibleInterface* files = of(list);
        for (const QString& step : steps) {
            const QStringList parts = step.split(u' ');
            const int row = parts.value(1).toInt();
            if (parts[0] == u"click") {
                clickRow(list, row);
            } else if (parts[0] == u"disable") {
                list->setEnabled(false);
            } else if (parts[0] == u"selectRow") {
                files->tableInterface()->selectRow(row);
            } else if (parts[0] == u"unselectRow") {
                files->tableInterface()->unselectRow(row);
            } else {
                QAccessibleActionInterface* actions = files->child(row)->actionInterface();
                QVERIFY(actions);
                QVERIFY(actions->actionNames().contains(parts[0]));
                actions->doAction(parts[0]);
            }
        }
        QTEST(selectedStates(files), "rows");
        QTEST(files->tableInterface()->selectedRows(), "rows");
        QTEST(of(w.cabinetList)->tableInterface()->selectedRows(), "cabinets");
        QTEST(w.lb_selected->text(), "caption");
    }

    // Every other control is named after its caption too, the two "Show DOS-Window" boxes
    // after what they belong to, and the drive lists not after their current value: no two
    // controls of the window share a name.
    void controlsHaveDistinctNames() {
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        const std::map<QWidget*, QString> expected = {
            {w.cabDrive, "CAB Files Drive:"},
            {w.listDrive, "List Files Drive:"},
            {w.extractDrive, "Extract to Drive:"},
            {w.fileType, "File Type:"},
            {w.listingConsoleCheck, "Show DOS-Window (reading)"},
            {w.extractionConsoleCheck, "Show DOS-Window (extracting)"},
            {w.chainedCheck, "Incl. Chained CABs"},
        };
        for (const auto& [control, name] : expected)
            QCOMPARE(of(control)->text(QAccessible::Name), name);
        // A drive list's current entry is its value, and its entries its child list.
        QCOMPARE(of(w.cabDrive)->role(), QAccessible::ComboBox);
        QCOMPARE(of(w.cabDrive)->text(QAccessible::Value), w.cabDrive->currentText());
        QVERIFY(of(w.cabDrive)->text(QAccessible::Value).startsWith("c: ["));
        QCOMPARE(of(w.cabDrive)->child(0)->role(), QAccessible::List);
        QMap<QString, QString> seen;  // name -> control
        for (QWidget* control : w.findChildren<QWidget*>()) {
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus)
                continue;
            const QString name = of(control)->text(QAccessible::Name);
            QVERIFY2(!seen.contains(name),
                     qPrintable(name + " names " + seen.value(name) + " and " +
                                control->objectName() + control->metaObject()->className()));
            seen.insert(name, control->objectName() + control->metaObject()->className());
        }
    }

    // The hint of each control is its accessible description, following the File Type.
    void hintsAreDescriptions() {
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        QCOMPARE(of(w.exitButton)->text(QAccessible::Description), QString("Exit Brimlet"));
        QCOMPARE(of(w.listingConsoleCheck)->text(QAccessible::Description),
                 QString("Show DOS-Window while Reading Direactory"));
        QCOMPARE(of(w.fileList1)->text(QAccessible::Description),
                 QString("Select File(s) to Extract (Right Mouse Button PopUp-Menu for Special "
                         "Selections, Double Click to Start Extraction)"));
        QVERIFY(of(w.cabDir)->text(QAccessible::Description).startsWith("Select CAB Directory"));
        QCOMPARE(of(w.bt_readdir)->text(QAccessible::Description),
                 QString("Show File(s) in List File"));
        w.fileType->setCurrentIndex(0);
        QCOMPARE(of(w.bt_readdir)->text(QAccessible::Description), QString("Create List File"));
        QCOMPARE(of(w.fileChooser)->text(QAccessible::Description),
                 QString("Select CAB File to Create List File (Double Click for Read)"));
    }

    // A directory row is named without the blanks that indent it, and says its depth: the
    // ancestors from the root down, then the sub-folders one level below the current one.
    void directoryRowsSayTheirLevel() {
        const auto s = startOnListFile(1);
        ui::MainWindow& w = *s->window;
        QVERIFY(w.listDir->setPath("C:\\Lists"));
        QVERIFY(w.cabDir->setPath("C:\\"));
        // Interfaces asked for only now: Qt's cached row interfaces follow a refill only
        // while a screen reader is attached.
        QAccessibleInterface* list = of(w.listDir);
        QCOMPARE(list->childCount(), 2);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("c:\\"));
        QCOMPARE(list->child(0)->text(QAccessible::Description), QString("level 1"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QString("Lists"));
        QCOMPARE(list->child(1)->text(QAccessible::Description), QString("level 2"));
        QAccessibleInterface* root = of(w.cabDir);
        QVERIFY(root->childCount() > 2);
        QCOMPARE(root->child(0)->text(QAccessible::Description), QString("level 1"));
        for (int i = 1; i < root->childCount(); ++i) {
            QCOMPARE(root->child(i)->text(QAccessible::Description), QString("level 2"));
            QVERIFY(!root->child(i)->text(QAccessible::Name).startsWith(' '));
        }
    }

    void mainWindowIsAFrame() {
        const auto s = startOnListFile(1);
        QAccessibleInterface* window = of(s->window.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), s->window->windowTitle());
    }

    // The progress window: a modal dialog whose markers are one progress indicator.
    void progressWindowShowsOneIndicator() {
        const auto s = startOnListFile(1);
        ui::ProgressWindow& progress = s->window->LoadProgressWindow();
        progress.show();
        QAccessibleInterface* window = of(&progress);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QVERIFY(window->state().modal);
        QList<QAccessibleInterface*> indicators;
        bool abortButton = false;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QVERIFY(child);
            QCOMPARE(window->indexOfChild(child), i);
            for (int j = 0; j < ui::ProgressWindow::kMarkerCount; ++j)
                QVERIFY(child->object() != progress.marker(j));
            if (child->role() == QAccessible::ProgressBar)
                indicators << child;
            abortButton |= child->object() == progress.abortButton();
        }
        QCOMPARE(indicators.size(), 1);
        QVERIFY(abortButton);
        QAccessibleInterface* indicator = indicators.front();
        QVERIFY(indicator->state().busy);
        QVERIFY(indicator->valueInterface());
        const QRect marker0(progress.marker(0)->mapToGlobal(QPoint(0, 0)),
                            progress.marker(0)->size());
        QVERIFY(indicator->rect().contains(marker0));
        QCOMPARE(window->childAt(marker0.center().x(), marker0.center().y()), indicator);
        s->window->UnloadProgressWindow();
    }

    void aboutWindowIsModal() {
        const auto s = startOnListFile(1);
        QAccessible::Role role = QAccessible::NoRole;
        bool modal = false;
        ModalAnswer answer([&](QWidget* about) {
            QAccessibleInterface* iface = of(about);
            role = iface->role();
            modal = iface->state().modal;
            about->close();
        });
        s->window->aboutButton->click();
        QVERIFY(answer.answered());
        QCOMPARE(role, QAccessible::Dialog);
        QVERIFY(modal);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
