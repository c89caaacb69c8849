#include "extraction/extraction_job.h"

#include <QScopedValueRollback>
#include <QSet>

#include <utility>

#include "catalogue/catalogue_model.h"
#include "catalogue/command_line_check.h"
#include "catalogue/list_file_reader.h"
#include "extraction/cabinet_check.h"
#include "extraction/extraction_commands.h"
#include "extraction/file_selection.h"
#include "extraction/list_operations.h"
#include "extraction/selection_window.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/command_runner.h"
#include "jobs/job_scope.h"
#include "platform/argument_limits.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/program_resolution.h"
#include "platform/program_starter.h"
#include "platform/screen_pointer.h"

namespace brimlet::extraction {

namespace {

using platform::UpperCase;

// What the tool (or the platform, when it could not start it) said about its failure.
QString failureText(const jobs::DosJobEnd& end) {
    QStringList lines;
    if (end.how != jobs::DosJobEnd::How::Exited && !end.errorText.isEmpty())
        lines << end.errorText.split(u'\n');
    lines << end.errorLines;
    if (lines.isEmpty())
        lines << QStringLiteral("Exit status %1").arg(end.exitStatus);
    return helpers::texts::Lines(lines);
}

// The rows among `candidates` (every row when null) whose names the tool reported with
// "Extracted NAME", that is, whose files it put in place. Names are compared without regard
// to case, as the tool compares them.
std::vector<int> writtenRows(const jobs::DosJobEnd& end, const catalogue::CatalogueRows& rows,
                             const std::vector<int>* candidates) {
    static const QString kExtracted = QStringLiteral("Extracted ");
    QSet<QString> written;
    for (const QString& line : end.outputLines) {
        if (line.startsWith(kExtracted))
            written.insert(UpperCase(line.mid(kExtracted.size())));
    }
    std::vector<int> out;
    if (written.isEmpty())
        return out;
    auto take = [&](int row) {
        if (row >= 0 && row < rows.size() && written.contains(UpperCase(rows.text(row))))
            out.push_back(row);
    };
    if (candidates) {
        for (int row : *candidates)
            take(row);
    } else {
        for (int row = 0, n = rows.size(); row < n; ++row)
            take(row);
    }
    return out;
}

}  // namespace

ExtractionJob::ExtractionJob(jobs::JobControl& jobs, jobs::JobWindow& window,
                             FileSelection& selection, catalogue::ListFileReader& reader,
                             RequestSource request, QObject* parent)
    : QObject(parent),
      jobs_(jobs),
      window_(window),
      selection_(selection),
      reader_(reader),
      request_(std::move(request)),
      run_(new jobs::CommandRun(window.programStarter(), this)) {
    connect(run_, &jobs::CommandRun::finished, this, &ExtractionJob::commandEnded);
}

ExtractionJob::~ExtractionJob() {
    if (job_)
        job_->abandon();
}

void ExtractionJob::StartExtraction() {
    if (jobs_.running())
        return;
    const ExtractionRequest request = request_();
    if (!helpers::DirectoryExists(request.cabinetDirectory)) {
        showStop(helpers::texts::InvalidCabinetFolder(request.cabinetDirectory));
        return;
    }
    // The tool runs in the cabinet folder.
    platform::DosDrives::instance().setCurrentDirectory(request.cabinetDirectory);

    if (!helpers::DirectoryExists(request.destination)) {
        showStop(helpers::texts::InvalidExtractionFolder(request.destination));
        return;
    }

    job_.emplace(jobs_, window_, jobs::JobScope::Kind::Job);
    if (!job_->started()) {
        job_.reset();
        return;
    }
    window_.showHint(QStringLiteral("Extracting..."));

    current_ = request;
    const SelectionList& files = selection_.ActiveFileList();
    unplaced_ = SelectedRowsWithoutCabinet(files.rows(), selection_.CabinetList().rows().size());
    firstUnplaced_ = unplaced_.empty() ? QString() : files.rows().text(unplaced_[0]);
    if (int(unplaced_.size()) >= GetSelCount(files))
        return finish();
    if (GetSelCount(files) == files.rows().size())
        ExtractWholeCabinet();
    else
        ExtractSelectedFiles();
}

void ExtractionJob::finish() {
    deriveCabinets();
    window_.unloadProgress();
    selection_.UpdateSelectionCount();
    // No run could take them: their cabinet is not in the list.
    if (!unplaced_.empty() && !job_->closing())
        showStop(helpers::texts::FilesWithoutCabinet(int(unplaced_.size()), firstUnplaced_));
    // Nothing of the job stays held: the rows of every group, the last cabinet's lines.
    groups_ = {};
    runs_ = {};
    unplaced_ = {};
    job_.reset();
    emit finished();
}

void ExtractionJob::ExtractWholeCabinet() {
    const QString cabinetPath = UpperCase(reader_.CurrentCabinetPath);
    if (!helpers::FileExists(cabinetPath)) {
        showStop(helpers::texts::CabinetNotFound(cabinetPath));
        return finish();
    }
    // Shown in the case the chooser gives the folder in.
    const QString toolPath = ExtractToolPath(current_.cabinetDirectory);
    if (!platform::ExtractToolAvailable()) {
        showStop(helpers::texts::ToolNotFound(toolPath));
        return finish();
    }

    const int cabinetCount = selection_.CabinetList().rows().size();
    const bool chained = cabinetCount > 1;
    QString status = QStringLiteral("Extracting from ") + cabinetPath;
    if (chained)
        status += QStringLiteral(" and Chained");
    if (!pathsUsable(cabinetPath, current_.destination))
        return finish();
    // "/E" writes whatever the cabinets hold now: they must hold exactly the listed entries.
    const QString diskCabinet = helpers::DiskCase(reader_.CurrentCabinetPath);
    auto holdsEveryRow = [this, cabinetCount](const StoredNames& stored) {
        return ListingMatchesRows(stored, selection_.ActiveFileList().rows(), cabinetCount);
    };
    const QString commandLine = WholeCabinetCommand(
        toolPath, helpers::DiskCase(current_.destination), diskCabinet, chained);
    auto deselectAll = [this] {
        // Abort is not read here: the one run is over either way.
        const QScopedValueRollback skipCount(selection_.SkipCountUpdate, true);
        const QScopedValueRollback updating(selection_.SelectionUpdating, true);
        SelectionList& files = selection_.ActiveFileList();
        SelectionList& cabinets = selection_.CabinetList();
        SelectRange(files, 0, 0, -1);
        SelectRange(cabinets, 0, 0, -1);
        for (int row : unplaced_)  // not extracted: no cabinet of the run holds them
            files.rows().setSelected(row, true);
        files.repaintSelection();
        cabinets.repaintSelection();
    };
    cabinetsUnchanged(status, ListingCheckCommand(toolPath, diskCabinet, chained), cabinetPath,
                      holdsEveryRow, [=, this] {
                          runTool(status, commandLine, cabinetPath, nullptr, [=, this] {
                              deselectAll();
                              finish();
                          });
                      });
}

void ExtractionJob::ExtractSelectedFiles() {
    groups_ =
        BuildNameGroups(selection_.ActiveFileList().rows(), selection_.CabinetList().rows().size());
    group_ = 0;
    nextGroup();
}

void ExtractionJob::nextGroup() {
    while (group_ < groups_.size() && groups_[group_].empty())
        ++group_;
    if (group_ == groups_.size())
        return finish();
    // The names of this cabinet's rows only; the runs take them over.
    const NameGroup group = WithNames(selection_.ActiveFileList().rows(), groups_[group_]);
    const QString cabinetFolder =
        helpers::AddBackslash(helpers::ParentDirectory(reader_.CurrentCabinetPath));
    // Shown in upper case; the tool gets the path in its case on disk, found from the
    // folder as the list file gives it (upper case could name another folder).
    const QString givenPath =
        cabinetFolder + selection_.CabinetList().rows().name(int(group_)).toString();
    cabinetPath_ = UpperCase(givenPath);
    if (!helpers::FileExists(cabinetPath_)) {
        showStop(helpers::texts::CabinetNotFound(cabinetPath_));
        return finish();
    }
    const QString toolPath = UpperCase(ExtractToolPath(current_.cabinetDirectory));
    if (!platform::ExtractToolAvailable()) {
        showStop(helpers::texts::ToolNotFound(toolPath));
        return finish();
    }

    if (!pathsUsable(cabinetPath_, current_.destination))
        return finish();
    for (const QString& name : group.names) {
        if (!catalogue::CheckCommandLinePart({QStringLiteral("The name"), name},
                                             window_.jobParent()))
            return finish();
    }
    // A name the cabinet does not store would be taken as a wildcard pattern.
    status_ = QStringLiteral("Extracting from ") + cabinetPath_;
    auto holdsGroup = [this](const StoredNames& stored) {
        return ListingHoldsRows(stored, selection_.ActiveFileList().rows(), groups_[group_].rows);
    };
    cabinetsUnchanged(status_, ListingCheckCommand(toolPath, helpers::DiskCase(givenPath), false),
                      cabinetPath_, holdsGroup, [this, toolPath, givenPath, group] {
                          // The limits as they are now, just before the runs start.
                          runs_ = SelectedFilesRuns(
                              toolPath, helpers::DiskCase(current_.destination),
                              helpers::DiskCase(givenPath), group, platform::StartArgumentLimits());
                          runIndex_ = 0;
                          nextRun();
                      });
}

void ExtractionJob::nextRun() {
    if (runIndex_ == runs_.size()) {
        ++group_;
        return nextGroup();
    }
    const ExtractionRun& run = runs_[runIndex_];
    runTool(status_, run.commandLine, cabinetPath_, &run.rows, [this] {
        // The cabinet list follows once the cabinet is done (or the job ends), not after
        // each of its runs.
        clearRows(runs_[runIndex_].rows);
        if (runIndex_ + 1 == runs_.size()) {
            deriveCabinets();
            const QScopedValueRollback updating(selection_.SelectionUpdating, true);
            selection_.CabinetList().setRowSelected(int(group_), false);
        }
        if (job_->aborted())
            return finish();
        ++runIndex_;
        nextRun();
    });
}

void ExtractionJob::runTool(const QString& status, const QString& commandLine,
                            const QString& cabinetPath, const std::vector<int>* rows, Step then) {
    job_->loadProgress().prepare(status, current_.destination);
    emit runStarting(commandLine);
    runCommand(commandLine, current_.showConsole ? 1 : 0,
               [this, cabinetPath, rows, then = std::move(then)](const jobs::DosJobEnd& end) {
                   if (end.succeeded())
                       return then();
                   // What the tool put in place before it failed is done: its rows are
                   // deselected, so the selection shows what is left.
                   clearRows(writtenRows(end, selection_.ActiveFileList().rows(), rows));
                   deriveCabinets();
                   showStop(helpers::texts::ExtractionFailed(cabinetPath, failureText(end)));
                   finish();
               });
}

void ExtractionJob::cabinetsUnchanged(const QString& status, const QString& checkLine,
                                      const QString& cabinetPath, ListingTest holds, Step then) {
    job_->loadProgress().prepare(status, current_.destination);
    // Hidden: the listing is for the job, not for the user.
    runCommand(checkLine, platform::kShowHidden,
               [this, cabinetPath, holds = std::move(holds),
                then = std::move(then)](const jobs::DosJobEnd& end) {
                   if (job_->aborted())  // before anything is written: the run does not start
                       return finish();
                   if (!end.succeeded()) {
                       showStop(helpers::texts::ExtractionFailed(cabinetPath, failureText(end)));
                       return finish();
                   }
                   if (!holds(ListedNames(end.outputLines))) {
                       showStop(helpers::texts::CabinetChanged(cabinetPath));
                       return finish();
                   }
                   then();
               });
}

void ExtractionJob::runCommand(const QString& commandLine, int show,
                               std::function<void(const jobs::DosJobEnd&)> then) {
    then_ = std::move(then);
    run_->start(job_->progressLookup(), commandLine, show, window_.jobParent());
}

void ExtractionJob::commandEnded() {
    if (!job_ || !then_)
        return;
    // Taken out first: the step may start the next command, which sets a new one.
    const auto then = std::move(then_);
    then_ = nullptr;
    // Taken over: the run's output lines go with this step.
    then(run_->takeEnd());
}

// Clears exactly the given rows, without the file list's click handling: that runs once
// for all the rows cleared since it last ran (deriveCabinets).
void ExtractionJob::clearRows(const std::vector<int>& rows) {
    if (rows.empty())
        return;
    catalogue::CatalogueRows& files = selection_.ActiveFileList().rows();
    for (int row : rows)
        files.setSelected(row, false);
    clearedRow_ = rows.back();
}

// The last row cleared goes through the file list's click handling (with SkipCountUpdate):
// it re-derives the cabinet selection from the rows still selected, which is what running it
// after every row would leave, and repaints the rows.
void ExtractionJob::deriveCabinets() {
    if (clearedRow_ < 0)
        return;
    const QScopedValueRollback skipCount(selection_.SkipCountUpdate, true);
    selection_.ActiveFileList().setRowSelected(std::exchange(clearedRow_, -1), false);
}

bool ExtractionJob::pathsUsable(const QString& cabinetPath, const QString& destination) {
    const QString path = QStringLiteral("The path");
    return catalogue::CheckCommandLineParts({{path, cabinetPath}, {path, destination}},
                                            window_.jobParent());
}

void ExtractionJob::showStop(const QString& text) {
    // The box is a pause of the job: the user gets the normal pointer to answer it.
    platform::SetScreenPointer(platform::kPointerNormal);
    helpers::ShowStop(window_.jobParent(), text);
}

}  // namespace brimlet::extraction
