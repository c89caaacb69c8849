#include "app/main_controller.h"

#include "app/main_window_life.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "ui/main_window.h"
#include "ui/main_window_behaviour.h"

namespace brimlet::app {

MainController::MainController(ui::MainWindow& w)
    : window(w),
      selection(new extraction::FileSelection(w)),
      reader(new catalogue::ListFileReader(
          w, {[s = selection]() -> ui::CatalogueListView& { return s->ActiveFileList(); },
              [s = selection] { s->UpdateSelectionCount(); }})),
      creator(new catalogue::ListFileCreator(w, *reader)),
      extraction(new extraction::ExtractionJob(w, *selection, *reader)),
      life(new MainWindowLife(w, *selection)) {
    ui::MainWindowJobs jobs;
    jobs.createListFile = [c = creator] { c->CreateListFile(); };
    jobs.confirmAndReadCabinet = [c = creator] { c->ConfirmAndRead(); };
    jobs.startExtraction = [e = extraction] { e->StartExtraction(); };
    jobs.aboutHandling = [l = life] { l->AboutHandling(); };
    behaviour = new ui::MainWindowBehaviour(w, *selection, *reader, std::move(jobs));
}

}  // namespace brimlet::app
