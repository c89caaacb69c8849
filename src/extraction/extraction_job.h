#pragma once

// The extraction job behind the "&Extract File(s)" button: the entries selected in the
// active file list are written into the extract-to folder by the cabinet tool.
//
// When every entry is selected, one run extracts the whole cabinet (with "/A" the whole
// chain); otherwise one run per cabinet names that cabinet's selected entries (more runs for
// a cabinet whose names do not fit on one command line). After each run that succeeded its
// rows are deselected, so after an abort or a failure the selection shows what is still to
// be done. Before anything is written, the tool lists the run's cabinets ("/D"); a cabinet
// that no longer holds what the list file says (replaced since, or the list file edited) is
// not extracted from, and the user is told to read it again. A run that fails (the tool
// cannot be started, ends with a non-zero status or crashes) is reported with the tool's
// error text; its rows stay selected and no further run starts. Abort is read between runs
// and after each listing; the running tool is never stopped.
//
// Selected rows whose cabinet index names no cabinet (a malformed list file) are left out of
// every run, stay selected, and are named in a stop box at the end.
//
// The job disables the main window and shows the hourglass while it runs, and restores both
// however it ends.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "extraction/cabinet_check.h"
#include "extraction/extraction_commands.h"
#include "jobs/job_scope.h"

namespace brimlet::jobs {
class CommandRun;
struct DosJobEnd;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {
class ListFileReader;
}  // namespace brimlet::catalogue

namespace brimlet::extraction {

class FileSelection;

// What the user chose for an extraction, as the main window gives it.
struct ExtractionRequest {
    QString cabinetDirectory;  // DOS form: where the tool runs
    QString destination;       // DOS form: "Extract to Directory"
    bool showConsole = false;  // "Show DOS-Window" for the extraction
};

class ExtractionJob : public QObject {
    Q_OBJECT
public:
    using RequestSource = std::function<ExtractionRequest()>;

    // The reader gives the first cabinet's path (CurrentCabinetPath) of the loaded list;
    // `request` the user's choices when a job starts.
    ExtractionJob(jobs::JobControl& jobs, jobs::JobWindow& window, FileSelection& selection,
                  catalogue::ListFileReader& reader, RequestSource request,
                  QObject* parent = nullptr);
    ~ExtractionJob() override;

    // The Extract button's click handling: the checks of both folders, then one of the two
    // strategies, then the main window back in use. Does nothing while a job runs. The job
    // goes on from the event loop after this returns: each run of the tool is met at its
    // end by the next step.
    void StartExtraction();
    bool running() const { return job_.has_value(); }

signals:
    // A run is about to start: the progress window is prepared and the command line is the
    // one handed to the command runner next.
    void runStarting(const QString& commandLine);
    // The job has ended (its scope too), whichever way.
    void finished();

private:
    using Step = std::function<void()>;

    // `unplaced_`: the selected rows of no cabinet; they stay selected.
    void ExtractWholeCabinet();
    void ExtractSelectedFiles();
    // The next cabinet of ExtractSelectedFiles with selected entries, and its next run.
    void nextGroup();
    void nextRun();

    // Runs one command line with the progress window, then `then` when the tool succeeded;
    // else tells the user and ends the job. The rows of `rows` (every row when null) that
    // the tool reported as written are deselected then too.
    void runTool(const QString& status, const QString& commandLine, const QString& cabinetPath,
                 const std::vector<int>* rows, Step then);
    // Lists the next run's cabinets with the progress window up and asks `holds` whether the
    // listing's stored names (folded, cabinet_check.h) are what the list file says; then
    // `then`. The job ends instead when they are not (after telling the user that the
    // cabinet changed), when the listing failed (after telling the user), or when the user
    // aborted meanwhile.
    using ListingTest = std::function<bool(const StoredNames& storedNames)>;
    void cabinetsUnchanged(const QString& status, const QString& checkLine,
                           const QString& cabinetPath, ListingTest holds, Step then);
    // Starts the command; `then` gets the tool's end from the event loop.
    void runCommand(const QString& commandLine, int show,
                    std::function<void(const jobs::DosJobEnd&)> then);
    void commandEnded();
    // The job's end: the progress window gone, the caption, the rows of no cabinet named.
    void finish();
    // Deselects rows after a run; the cabinet list follows at the next deriveCabinets.
    void clearRows(const std::vector<int>& rows);
    void deriveCabinets();
    // The cabinet and the destination can go on a command line; else a stop box says why.
    bool pathsUsable(const QString& cabinetPath, const QString& destination);
    void showStop(const QString& text);

    jobs::JobControl& jobs_;
    jobs::JobWindow& window_;
    FileSelection& selection_;
    catalogue::ListFileReader& reader_;
    RequestSource request_;
    jobs::CommandRun* run_;  // a child

    // The running job.
    std::optional<jobs::JobScope> job_;
    ExtractionRequest current_;
    std::vector<int> unplaced_;
    QString firstUnplaced_;
    std::vector<NameGroup> groups_;
    size_t group_ = 0;
    std::vector<ExtractionRun> runs_;
    size_t runIndex_ = 0;
    int clearedRow_ = -1;  // the last row cleared since the cabinet list was derived
    QString status_;
    QString cabinetPath_;
    std::function<void(const jobs::DosJobEnd&)> then_;
};

}  // namespace brimlet::extraction
