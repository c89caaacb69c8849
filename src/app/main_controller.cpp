/*
 * Creates the objects behind the main window and connects its lists, menu and buttons to them.
 * User actions arrive in two ways: as Qt signals tied to the selection, and as callbacks handed to
 * the window's behaviour. The listing and extraction jobs fetch their requests from the ports
 * through callbacks too.
 */
#include "app/main_controller.h"

#include "app/main_window_life.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "gui/win_exec.h"
#include "jobs/job_scope.h"
#include "ui/main_window.h"
#include "ui/main_window_behaviour.h"
#include "ui/window_ports.h"

namespace brimlet::app {

namespace {

// The lists' clicks and the pop-up menu reach the selection.
void wireSelection(ui::MainWindow& w, extraction::FileSelection* selection) {
    using ui::CatalogueListView;
    QObject::connect(w.cabinetList, &CatalogueListView::clicked, selection,
                     &extraction::FileSelection::CabinetListClicked);
    const std::pair<CatalogueListView*, int> lists[] = {{w.fileList1, 1}, {w.fileList2, 2}};
    for (auto [list, mode] : lists) {
        // The mode needs an init-capture, as C++17 cannot capture a structured binding by name.
        QObject::connect(list, &CatalogueListView::clicked, selection,
                         [selection, mode = mode] { selection->FileListClicked(mode); });
        QObject::connect(list, &CatalogueListView::rowDoubleClicked, selection,
                         [selection, mode = mode] { selection->FileListDoubleClicked(mode); });
        QObject::connect(list, &CatalogueListView::rightButtonPressed, selection,
                         [menu = w.selectionMenu](const QPoint& at) { menu->popup(at); });
    }
    ui::SelectionMenu* menu = w.selectionMenu;
    using extraction::FileSelection;
    QObject::connect(menu->selectAll, &QAction::triggered, selection, &FileSelection::SelectAll);
    QObject::connect(menu->deselectAll, &QAction::triggered, selection,
                     &FileSelection::DeselectAll);
    QObject::connect(menu->reverseSelection, &QAction::triggered, selection,
                     &FileSelection::ReverseSelection);
    // 1 and 2 are also the values MainWindowLife::Load accepts for the saved SelectMode setting,
    // with 1 as the default.
    QObject::connect(menu->simpleSelection, &QAction::triggered, selection,
                     [selection] { selection->SetSelectMode(1); });
    QObject::connect(menu->extendedSelection, &QAction::triggered, selection,
                     [selection] { selection->SetSelectMode(2); });
}

}  // namespace

// Members are initialised in the order the header declares them, and later ones dereference
// earlier ones, so moving a declaration can make an initialiser read an unset pointer. The lambdas
// copy single pointers and not this, because Launch keeps the controller only as a local while the
// window and its parts live on.
MainController::MainController(ui::MainWindow& w)
    : window(w),
      jobs(new jobs::JobControl(&w)),
      // WinExec's starter: every outside program of the jobs runs as WinExec ran it.
      ports(new ui::WindowPorts(w, platform::WinExecStarter())),
      selection(new extraction::FileSelection(*ports, &w)),
      reader(new catalogue::ListFileReader(*jobs, *ports, *ports, &w)),
      creator(new catalogue::ListFileCreator(
          *jobs, *ports, *reader, [p = ports] { return p->listingRequest(); }, &w)),
      extraction(new extraction::ExtractionJob(
          *jobs, *ports, *selection, *reader, [p = ports] { return p->extractionRequest(); }, &w)),
      life(new MainWindowLife(w, *selection, *jobs)) {
    // The selection is constructed from the ports, so the ports can be given it only afterwards.
    ports->setSelection(selection);
    wireSelection(w, selection);
    ui::MainWindowJobs buttons;
    buttons.createListFile = [c = creator] { c->CreateListFile(); };
    buttons.startExtraction = [e = extraction] { e->StartExtraction(); };
    buttons.aboutHandling = [l = life] { l->AboutHandling(); };
    // Created last, as it takes the finished callbacks; until here the member holds no valid
    // pointer.
    behaviour =
        new ui::MainWindowBehaviour(w, *ports, *jobs, *selection, *reader, std::move(buttons));
}

}  // namespace brimlet::app
