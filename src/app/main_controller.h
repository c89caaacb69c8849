#pragma once

// Puts the main window's parts together: the job control, the window's ports for the jobs,
// the selection, the catalogue reader, the jobs, the window's behaviour and its life cycle,
// and the wiring between them. Everything is owned by the window.

namespace brimlet::jobs {
class JobControl;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {
class ListFileCreator;
class ListFileReader;
}  // namespace brimlet::catalogue
namespace brimlet::extraction {
class ExtractionJob;
class FileSelection;
}  // namespace brimlet::extraction
namespace brimlet::ui {
class MainWindow;
class MainWindowBehaviour;
class WindowPorts;
}  // namespace brimlet::ui

namespace brimlet::app {

class MainWindowLife;

struct MainController {
    explicit MainController(ui::MainWindow& window);

    ui::MainWindow& window;
    jobs::JobControl* jobs;
    ui::WindowPorts* ports;
    extraction::FileSelection* selection;
    catalogue::ListFileReader* reader;
    catalogue::ListFileCreator* creator;
    extraction::ExtractionJob* extraction;
    MainWindowLife* life;
    ui::MainWindowBehaviour* behaviour;
};

}  // namespace brimlet::app
