#include "extraction/extraction_job.h"

#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_commands.h"
#include "extraction/file_selection.h"
#include "extraction/list_operations.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/message_seam.h"
#include "platform/program_resolution.h"
#include "platform/screen_pointer.h"
#include "ui/hint_line.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace brimlet::extraction {

namespace {

using platform::UpperCase;

QString joinLines(const QStringList& lines) {
    return lines.join(helpers::Process().CrLf);
}

// What the tool (or the platform, when it could not start it) said about its failure.
QString failureText(const catalogue::DosJobEnd& end) {
    QStringList lines;
    if (end.how != catalogue::DosJobEnd::How::Exited && !end.errorText.isEmpty())
        lines << end.errorText.split(u'\n');
    lines << end.errorLines;
    if (lines.isEmpty())
        lines << QStringLiteral("Exit status %1").arg(end.exitStatus);
    return joinLines(lines);
}

}  // namespace

ExtractionJob::ExtractionJob(ui::MainWindow& window, FileSelection& selection,
                             catalogue::ListFileReader& reader)
    : QObject(&window), w_(window), selection_(selection), reader_(reader) {}

void ExtractionJob::StartExtraction() {
    if (running_)
        return;
    const QString cabinetDirectory = w_.cabDir->path();
    if (!helpers::DirectoryExists(cabinetDirectory)) {
        showStop(joinLines({QStringLiteral("CAB File Drive/Path"), UpperCase(cabinetDirectory),
                            QStringLiteral("is Invalid !"), QString(),
                            QStringLiteral("Maybe inserting Disk or CD might help...")}));
        return;
    }
    // The tool runs in the cabinet folder.
    platform::DosDrives::instance().setCurrentDirectory(cabinetDirectory);

    const QString destination = w_.extractDir->path();
    if (!helpers::DirectoryExists(destination)) {
        showStop(
            joinLines({QStringLiteral("Destination Directory for Extraction"),
                       UpperCase(destination), QStringLiteral("is Invalid !"), QString(),
                       QStringLiteral("Did you Remove that Directory or is it on Disk or CD ?")}));
        return;
    }

    running_ = true;
    platform::SetScreenPointer(platform::kPointerHourglass);
    w_.setEnabled(false);
    ui::ShowHint(w_, QStringLiteral("Extracting..."));

    const ui::CatalogueListView& files = selection_.ActiveFileList();
    if (GetSelCount(files) == files.rows().size())
        ExtractWholeCabinet();
    else
        ExtractSelectedFiles();

    w_.UnloadProgressWindow();
    selection_.UpdateSelectionCount();
    platform::SetScreenPointer(platform::kPointerNormal);
    w_.setEnabled(true);
    w_.activateWindow();
    running_ = false;
}

void ExtractionJob::ExtractWholeCabinet() {
    const QString cabinetPath = UpperCase(reader_.CurrentCabinetPath);
    if (!helpers::FileExists(cabinetPath)) {
        showStop(QStringLiteral("Cabinet ") + cabinetPath + QStringLiteral(" not found !"));
        return;
    }
    // Shown in the case the chooser gives the folder in.
    const QString toolPath = ExtractToolPath(w_.cabDir->path());
    if (!platform::ExtractToolAvailable()) {
        showStop(toolPath + QStringLiteral(" not found !"));
        return;
    }

    const bool chained = w_.cabinetList->rows().size() > 1;
    QString status = QStringLiteral("Extracting from ") + cabinetPath;
    if (chained)
        status += QStringLiteral(" and Chained");
    const QString commandLine =
        WholeCabinetCommand(toolPath, w_.extractDir->path(), cabinetPath, chained);
    if (!runTool(status, commandLine, cabinetPath))
        return;

    // Abort is not read here: the one run is over either way.
    selection_.SkipCountUpdate = true;
    selection_.SelectionUpdating = true;
    ui::CatalogueListView& files = selection_.ActiveFileList();
    SelectRange(files, 0, 0, -1);
    SelectRange(*w_.cabinetList, 0, 0, -1);
    files.repaintSelection();
    w_.cabinetList->repaintSelection();
    selection_.SelectionUpdating = false;
    selection_.SkipCountUpdate = false;
}

void ExtractionJob::ExtractSelectedFiles() {
    ui::CatalogueListView& cabinets = *w_.cabinetList;
    const std::vector<NameGroup> groups =
        BuildNameGroups(selection_.ActiveFileList().rows(), cabinets.rows().size());
    const QString cabinetFolder =
        helpers::AddBackslash(helpers::ParentDirectory(reader_.CurrentCabinetPath));

    for (size_t j = 0; j < groups.size(); ++j) {
        if (groups[j].empty())
            continue;
        const QString cabinetPath =
            UpperCase(cabinetFolder + cabinets.rows().name(int(j)).toString());
        if (!helpers::FileExists(cabinetPath)) {
            showStop(QStringLiteral("Cabinet ") + cabinetPath + QStringLiteral(" not found !"));
            return;
        }
        const QString toolPath = UpperCase(ExtractToolPath(w_.cabDir->path()));
        if (!platform::ExtractToolAvailable()) {
            showStop(toolPath + QStringLiteral(" not found !"));
            return;
        }

        const std::vector<ExtractionRun> runs =
            SelectedFilesRuns(toolPath, w_.extractDir->path(), cabinetPath, groups[j]);
        for (size_t k = 0; k < runs.size(); ++k) {
            if (!runTool(QStringLiteral("Extracting from ") + cabinetPath, runs[k].commandLine,
                         cabinetPath)) {
                return;
            }
            deselectRun(runs[k]);
            if (k + 1 == runs.size()) {
                selection_.SelectionUpdating = true;
                cabinets.setRowSelected(int(j), false);
                selection_.SelectionUpdating = false;
            }
            if (w_.LoadProgressWindow().abortMark() == QStringLiteral("X"))
                return;
        }
    }
}

bool ExtractionJob::runTool(const QString& status, const QString& commandLine,
                            const QString& cabinetPath) {
    ui::ProgressWindow& progress = w_.LoadProgressWindow();
    catalogue::PrepareProgressWindow(progress, job_, status, w_.extractDir->path());
    emit runStarting(commandLine);
    const int show = w_.extractionConsoleCheck->isChecked() ? 1 : 0;
    const catalogue::DosJobEnd end = catalogue::RunDosJob(progress, job_, commandLine, show);
    if (end.succeeded())
        return true;
    showStop(joinLines({QStringLiteral("Extracting from"), UpperCase(cabinetPath),
                        QStringLiteral("failed:"), QString(), failureText(end)}));
    return false;
}

// Clears exactly the rows the run extracted. Only the last change runs the file list's click
// handling: it re-derives the cabinet selection from the rows still selected, which is what
// running it after every row would leave, without the cost of doing so for each name.
void ExtractionJob::deselectRun(const ExtractionRun& run) {
    if (run.rows.empty())
        return;
    ui::CatalogueListView& files = selection_.ActiveFileList();
    selection_.SkipCountUpdate = true;
    for (size_t i = 0; i + 1 < run.rows.size(); ++i)
        files.rows().setSelected(run.rows[i], false);
    files.setRowSelected(run.rows.back(), false);
    selection_.SkipCountUpdate = false;
}

void ExtractionJob::showStop(const QString& text) {
    // The box is a pause of the job: the user gets the normal pointer to answer it.
    platform::SetScreenPointer(platform::kPointerNormal);
    platform::ShowMessage(&w_, {helpers::MessageTitle(), text, platform::MessageIcon::Stop,
                                platform::MessageButtons::Ok});
}

}  // namespace brimlet::extraction
