#pragma once

// The extraction job behind the "&Extract File(s)" button: the entries selected in the
// active file list are written into the extract-to folder by the cabinet tool.
//
// When every entry is selected, one run extracts the whole cabinet (with "/A" the whole
// chain); otherwise one run per cabinet names that cabinet's selected entries (more runs for
// a cabinet whose names do not fit on one command line). After each run that succeeded its
// rows are deselected, so after an abort or a failure the selection shows what is still to
// be done. A run that fails (the tool cannot be started, ends with a non-zero status or
// crashes) is reported with the tool's error text; its rows stay selected and no further
// run starts. Abort is read between runs; the running tool is never stopped.
//
// The job disables the main window and shows the hourglass while it runs, and restores both
// however it ends.

#include <QObject>
#include <QString>

#include "catalogue/command_runner.h"

namespace brimlet::ui {
class MainWindow;
class ProgressWindow;
}  // namespace brimlet::ui

namespace brimlet::catalogue {
class ListFileReader;
}

namespace brimlet::extraction {

class FileSelection;
struct ExtractionRun;

class ExtractionJob : public QObject {
    Q_OBJECT
public:
    // The reader gives the first cabinet's path (CurrentCabinetPath) of the loaded list.
    ExtractionJob(ui::MainWindow& window, FileSelection& selection,
                  catalogue::ListFileReader& reader);

    // The Extract button's click handling: the checks of both folders, then one of the two
    // strategies, then the main window back in use. Does nothing while a job runs.
    void StartExtraction();

    bool running() const { return running_; }

signals:
    // A run is about to start: the progress window is prepared and the command line is the
    // one handed to the command runner next.
    void runStarting(const QString& commandLine);

private:
    void ExtractWholeCabinet();
    void ExtractSelectedFiles();

    // Runs one command line with the progress window; false (after telling the user) when
    // the tool failed.
    bool runTool(const QString& status, const QString& commandLine, const QString& cabinetPath);
    void deselectRun(const ExtractionRun& run);
    void showStop(const QString& text);

    ui::MainWindow& w_;
    FileSelection& selection_;
    catalogue::ListFileReader& reader_;
    catalogue::JobState job_;
    bool running_ = false;
};

}  // namespace brimlet::extraction
