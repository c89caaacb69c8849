#include "extraction/extraction_job.h"

#include <QScopedValueRollback>
#include <QSet>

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
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/program_resolution.h"
#include "platform/screen_pointer.h"
#include "platform/win_exec.h"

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
      request_(std::move(request)) {}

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

    jobs::JobScope job(jobs_, window_, jobs::JobScope::Kind::Job);
    if (!job.started())
        return;
    window_.showHint(QStringLiteral("Extracting..."));

    const SelectionList& files = selection_.ActiveFileList();
    const std::vector<int> unplaced =
        SelectedRowsWithoutCabinet(files.rows(), selection_.CabinetList().rows().size());
    const QString firstUnplaced = unplaced.empty() ? QString() : files.rows().text(unplaced[0]);
    if (int(unplaced.size()) < GetSelCount(files)) {
        if (GetSelCount(files) == files.rows().size())
            ExtractWholeCabinet(job, request, unplaced);
        else
            ExtractSelectedFiles(job, request);
    }
    window_.unloadProgress();
    selection_.UpdateSelectionCount();
    // No run could take them: their cabinet is not in the list.
    if (!unplaced.empty() && !job.closing())
        showStop(helpers::texts::FilesWithoutCabinet(int(unplaced.size()), firstUnplaced));
}

void ExtractionJob::ExtractWholeCabinet(jobs::JobScope& job, const ExtractionRequest& request,
                                        const std::vector<int>& unplaced) {
    const QString cabinetPath = UpperCase(reader_.CurrentCabinetPath);
    if (!helpers::FileExists(cabinetPath)) {
        showStop(helpers::texts::CabinetNotFound(cabinetPath));
        return;
    }
    // Shown in the case the chooser gives the folder in.
    const QString toolPath = ExtractToolPath(request.cabinetDirectory);
    if (!platform::ExtractToolAvailable()) {
        showStop(helpers::texts::ToolNotFound(toolPath));
        return;
    }

    const int cabinetCount = selection_.CabinetList().rows().size();
    const bool chained = cabinetCount > 1;
    QString status = QStringLiteral("Extracting from ") + cabinetPath;
    if (chained)
        status += QStringLiteral(" and Chained");
    if (!pathsUsable(cabinetPath, request.destination))
        return;
    // "/E" writes whatever the cabinets hold now: they must hold exactly the listed entries.
    const QString diskCabinet = helpers::DiskCase(reader_.CurrentCabinetPath);
    const auto holdsEveryRow = [this, cabinetCount](const StoredNames& stored) {
        return ListingMatchesRows(stored, selection_.ActiveFileList().rows(), cabinetCount);
    };
    if (!cabinetsUnchanged(job, request, status,
                           ListingCheckCommand(toolPath, diskCabinet, chained), cabinetPath,
                           holdsEveryRow))
        return;
    const QString commandLine =
        WholeCabinetCommand(toolPath, helpers::DiskCase(request.destination), diskCabinet, chained);
    if (!runTool(job, request, status, commandLine, cabinetPath, nullptr))
        return;

    // Abort is not read here: the one run is over either way.
    const QScopedValueRollback skipCount(selection_.SkipCountUpdate, true);
    const QScopedValueRollback updating(selection_.SelectionUpdating, true);
    SelectionList& files = selection_.ActiveFileList();
    SelectionList& cabinets = selection_.CabinetList();
    SelectRange(files, 0, 0, -1);
    SelectRange(cabinets, 0, 0, -1);
    for (int row : unplaced)  // not extracted: no cabinet of the run holds them
        files.rows().setSelected(row, true);
    files.repaintSelection();
    cabinets.repaintSelection();
}

void ExtractionJob::ExtractSelectedFiles(jobs::JobScope& job, const ExtractionRequest& request) {
    SelectionList& cabinets = selection_.CabinetList();
    const std::vector<NameGroup> groups =
        BuildNameGroups(selection_.ActiveFileList().rows(), cabinets.rows().size());
    const QString cabinetFolder =
        helpers::AddBackslash(helpers::ParentDirectory(reader_.CurrentCabinetPath));

    for (size_t j = 0; j < groups.size(); ++j) {
        if (groups[j].empty())
            continue;
        // Shown in upper case; the tool gets the path in its case on disk, found from the
        // folder as the list file gives it (upper case could name another folder).
        const QString givenPath = cabinetFolder + cabinets.rows().name(int(j)).toString();
        const QString cabinetPath = UpperCase(givenPath);
        if (!helpers::FileExists(cabinetPath)) {
            showStop(helpers::texts::CabinetNotFound(cabinetPath));
            return;
        }
        const QString toolPath = UpperCase(ExtractToolPath(request.cabinetDirectory));
        if (!platform::ExtractToolAvailable()) {
            showStop(helpers::texts::ToolNotFound(toolPath));
            return;
        }

        if (!pathsUsable(cabinetPath, request.destination))
            return;
        for (const QString& name : groups[j].names) {
            if (!catalogue::CheckCommandLinePart({QStringLiteral("The name"), name},
                                                 window_.jobParent()))
                return;
        }
        // A name the cabinet does not store would be taken as a wildcard pattern.
        const QString status = QStringLiteral("Extracting from ") + cabinetPath;
        const std::vector<int>& groupRows = groups[j].rows;
        const auto holdsGroup = [this, &groupRows](const StoredNames& stored) {
            return ListingHoldsRows(stored, selection_.ActiveFileList().rows(), groupRows);
        };
        if (!cabinetsUnchanged(job, request, status,
                               ListingCheckCommand(toolPath, helpers::DiskCase(givenPath), false),
                               cabinetPath, holdsGroup))
            return;
        const std::vector<ExtractionRun> runs =
            SelectedFilesRuns(toolPath, helpers::DiskCase(request.destination),
                              helpers::DiskCase(givenPath), groups[j]);
        for (size_t k = 0; k < runs.size(); ++k) {
            if (!runTool(job, request, status, runs[k].commandLine, cabinetPath, &runs[k].rows)) {
                return;
            }
            deselectRows(runs[k].rows);
            if (k + 1 == runs.size()) {
                const QScopedValueRollback updating(selection_.SelectionUpdating, true);
                cabinets.setRowSelected(int(j), false);
            }
            if (job.aborted())
                return;
        }
    }
}

bool ExtractionJob::runTool(jobs::JobScope& job, const ExtractionRequest& request,
                            const QString& status, const QString& commandLine,
                            const QString& cabinetPath, const std::vector<int>* rows) {
    job.loadProgress().prepare(status, request.destination);
    emit runStarting(commandLine);
    jobs::JobState run;
    const jobs::DosJobEnd end = jobs::RunDosJob(job.progressLookup(), run, commandLine,
                                                request.showConsole ? 1 : 0, window_.jobParent());
    if (end.succeeded())
        return true;
    // What the tool put in place before it failed is done: its rows are deselected, so the
    // selection shows what is left.
    deselectRows(writtenRows(end, selection_.ActiveFileList().rows(), rows));
    showStop(helpers::texts::ExtractionFailed(cabinetPath, failureText(end)));
    return false;
}

bool ExtractionJob::cabinetsUnchanged(jobs::JobScope& job, const ExtractionRequest& request,
                                      const QString& status, const QString& checkLine,
                                      const QString& cabinetPath, const ListingTest& holds) {
    job.loadProgress().prepare(status, request.destination);
    jobs::JobState run;
    // Hidden: the listing is for the job, not for the user.
    const jobs::DosJobEnd end = jobs::RunDosJob(job.progressLookup(), run, checkLine,
                                                platform::kShowHidden, window_.jobParent());
    if (job.aborted())  // before anything is written: the run does not start
        return false;
    if (!end.succeeded()) {
        showStop(helpers::texts::ExtractionFailed(cabinetPath, failureText(end)));
        return false;
    }
    if (!holds(ListedNames(end.outputLines))) {
        showStop(helpers::texts::CabinetChanged(cabinetPath));
        return false;
    }
    return true;
}

// Clears exactly the given rows. Only the last change runs the file list's click handling:
// it re-derives the cabinet selection from the rows still selected, which is what running it
// after every row would leave, without the cost of doing so for each name.
void ExtractionJob::deselectRows(const std::vector<int>& rows) {
    if (rows.empty())
        return;
    SelectionList& files = selection_.ActiveFileList();
    const QScopedValueRollback skipCount(selection_.SkipCountUpdate, true);
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        files.rows().setSelected(rows[i], false);
    files.setRowSelected(rows.back(), false);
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
