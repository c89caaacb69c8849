/*
 * Wires the main window's controls to each other and to the jobs. The selected file type splits
 * the behaviour: index 1 means list-file mode, any other index cabinet mode, and the Read button,
 * the double click and the file chooser's directory all depend on it. A changed drive moves its
 * directory chooser, whose path change moves the file chooser, whose signals refresh the enabled
 * states. The reading and extraction buttons do nothing while a job runs, and the reader can hold
 * the cabinet choosers' reactions back through SuppressChooserChange.
 */
#include "ui/main_window_behaviour.h"

#include <QDesktopServices>
#include <QUrl>

#include "catalogue/catalogue_model.h"
#include "catalogue/list_file_reader.h"
#include "extraction/file_selection.h"
#include "extraction/selection_window.h"
#include "gui/screen_pointer.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "ui/control_states.h"
#include "ui/file_list_viewer.h"
#include "ui/main_window.h"
#include "ui/window_ports.h"

namespace brimlet::ui {

// The window is the QObject parent, so it deletes this object. The other collaborators are held by
// reference and must outlive it.
MainWindowBehaviour::MainWindowBehaviour(MainWindow& window, WindowPorts& ports,
                                         jobs::JobControl& jobs,
                                         extraction::FileSelection& selection,
                                         catalogue::ListFileReader& reader, MainWindowJobs buttons)
    : QObject(&window),
      w_(window),
      ports_(ports),
      jobs_(jobs),
      selection_(selection),
      reader_(reader),
      buttons_(std::move(buttons)) {
    // A combo box reports index -1 when it has no current entry, and that is not a mode to switch
    // to.
    connect(w_.fileType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            SwitchFileType();
    });
    // Each drive chooser has its own last good letter. Only the cabinet drive passes true, so only
    // it heeds SuppressChooserChange.
    connect(w_.cabDrive, &DriveChooser::driveChanged, this,
            [this] { followDrive(w_.cabDrive, w_.cabDir, lastGoodCabDrive_, true); });
    connect(w_.listDrive, &DriveChooser::driveChanged, this,
            [this] { followDrive(w_.listDrive, w_.listDir, lastGoodListDrive_, false); });
    connect(w_.extractDrive, &DriveChooser::driveChanged, this,
            [this] { followDrive(w_.extractDrive, w_.extractDir, lastGoodExtractDrive_, false); });
    connect(w_.cabDir, &DirectoryChooser::pathChanged, this, [this](const QString& path) {
        if (!reader_.SuppressChooserChange)
            w_.fileChooser->setPath(path);
    });
    // The list directory feeds the file chooser only in list-file mode; in cabinet mode its change
    // must not replace the cabinet directory shown there.
    connect(w_.listDir, &DirectoryChooser::pathChanged, this, [this](const QString& path) {
        if (listFileMode())
            w_.fileChooser->setPath(path);
    });
    for (DirectoryChooser* dir : {w_.cabDir, w_.listDir, w_.extractDir}) {
        connect(dir, &DirectoryChooser::rightButtonPressed, this,
                [this, dir] { directoryView(dir); });
    }
    connect(w_.fileChooser, &FileChooser::pathChanged, this,
            &MainWindowBehaviour::UpdateReadControls);
    connect(w_.fileChooser, &FileChooser::patternChanged, this,
            &MainWindowBehaviour::UpdateReadControls);
    // Once the file chooser has the focus, Enter starts the reading.
    connect(w_.fileChooser, &FileChooser::focusReceived, this,
            [this] { w_.setDefaultButton(w_.bt_readdir); });
    // While a job runs (a long list read leaves the window usable), a second Read does
    // nothing and the running one is not disturbed.
    connect(w_.fileChooser, &QListWidget::itemDoubleClicked, this, [this] {
        if (jobs_.running())
            return;
        // A list file is read at once, while a cabinet reading is confirmed first. Both end in a
        // click on the Read button, so its handler is the one place that picks the job.
        if (listFileMode()) {
            w_.bt_readdir->click();
        } else {
            ConfirmAndRead();
        }
    });
    connect(w_.bt_readdir, &QPushButton::clicked, this, [this] {
        if (jobs_.running())
            return;
        // The jobs may be empty, and calling an empty std::function throws, hence the test before
        // each call.
        if (listFileMode()) {
            ReadChosenListFile();
        } else if (buttons_.createListFile) {
            buttons_.createListFile();
        }
    });
    connect(w_.extractButton, &QPushButton::clicked, this, [this] {
        if (buttons_.startExtraction && !jobs_.running())
            buttons_.startExtraction();
    });
    connect(w_.aboutButton, &QPushButton::clicked, this, [this] {
        if (buttons_.aboutHandling)
            buttons_.aboutHandling();
    });
}

bool MainWindowBehaviour::listFileMode() const {
    return w_.fileType->currentIndex() == 1;
}

// Empties the file and cabinet lists, then points the file chooser at the directory and pattern of
// the new mode. Painting is off in between, so the half-switched window is not seen; every path
// has to reach the line that turns it on again.
void MainWindowBehaviour::SwitchFileType() {
    w_.setUpdatesEnabled(false);
    for (extraction::SelectionList* list :
         {&selection_.ActiveFileList(), &selection_.CabinetList()}) {
        // The rows are cleared inside a bulk change of the catalogue, so begin and end must stay
        // paired around it.
        list->catalogue().beginBulkChange();
        list->rows().clear();
        list->catalogue().endBulkChange();
    }
    ports_.UpdateCatalogueCounts();

    const bool listMode = listFileMode();
    const QString& current = platform::DosDrives::instance().currentDirectory();
    DirectoryChooser* source = listMode ? w_.listDir : w_.cabDir;
    w_.fi_q->setText(listMode ? "C&AB List Files:" : "C&AB Files:");
    w_.fi_q->adjustSize();
    w_.fileChooser->setPattern(listMode ? "*.caf;*.ccf" : "*.cab");
    // When the mode's own directory no longer exists, the chooser falls back to the current
    // directory.
    w_.fileChooser->setPath(helpers::DirectoryExists(source->path()) ? source->path() : current);
    w_.bt_readdir->setText(listMode ? "&Read CAB List File" : "&Read CAB Directory");

    EnableWithLabel(w_.cabDrive, w_.cabDriveLabel, !listMode);
    EnableWithLabel(w_.cabDir, w_.cabDirLabel, !listMode);
    w_.fileChooser->refresh();
    UpdateReadControls();  // the refresh may have found other files
    w_.setUpdatesEnabled(true);
    // The focus comes last because UpdateReadControls disables the chooser when it has no files,
    // and a disabled control cannot take the focus.
    if (w_.fileChooser->isVisible() && w_.fileChooser->isEnabled())
        w_.fileChooser->setFocus();
}

// Derives the states from the file count and the mode alone, so it can be called at any time. With
// three files in list-file mode, the chooser and the Read button are enabled but the three check
// boxes are not; with no files, all of them are disabled.
void MainWindowBehaviour::UpdateReadControls() {
    const bool hasFiles = w_.fileChooser->count() > 0;
    const bool cabinetMode = !listFileMode();
    for (QWidget* c : std::initializer_list<QWidget*>{w_.fileChooser, w_.fi_q, w_.bt_readdir}) {
        c->setEnabled(hasFiles);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{w_.chainedCheck, w_.temporaryCheck,
                                                      w_.listingConsoleCheck}) {
        c->setEnabled(hasFiles && cabinetMode);
    }
}

void MainWindowBehaviour::ReadChosenListFile() {
    const QString name = w_.fileChooser->fileName();
    if (name.isEmpty()) {
        helpers::ShowStop(&w_, helpers::texts::NoListFileChosen());
        return;
    }
    // The reading is a job of its own: the hourglass while it runs, the normal pointer after.
    reader_.ReadListFile(helpers::AddBackslash(w_.fileChooser->path()) + name, false);
}

// The click takes the same route as a press by the user, including the check for a running job.
bool MainWindowBehaviour::ConfirmAndRead() {
    if (!helpers::Confirm(&w_, helpers::texts::StartReadingNow()))
        return false;
    w_.bt_readdir->click();
    return true;
}

// Moves the directory chooser to the newly chosen drive or puts the drive back. If "C:" was the
// last good drive and setPath fails for "D:", the drive chooser returns to "C:". With no good
// drive yet, the first two characters of the current directory serve instead.
void MainWindowBehaviour::followDrive(DriveChooser* drive, DirectoryChooser* dir, QString& lastGood,
                                      bool suppressible) {
    const QString letter = QString(drive->drive()) + ':';
    // While suppressed, the letter is remembered as good without being tried, and the directory
    // chooser is left alone.
    if (suppressible && reader_.SuppressChooserChange) {
        lastGood = letter;
        return;
    }
    if (dir->setPath(letter)) {
        lastGood = letter;
        return;
    }
    // A drive whose root is missing or unreadable: back to the last good one, silently.
    const QString back =
        lastGood.isEmpty() ? platform::DosDrives::instance().currentDirectory().left(2) : lastGood;
    // If the drive that failed is itself the one to go back to, there is nothing to change.
    if (back != letter)
        drive->setDrive(back);
}

void MainWindowBehaviour::directoryView(DirectoryChooser* chooser) {
    const QString dir = chooser->path();
    if (!helpers::CheckDirectory(dir, &w_))
        return;
    // Version code 95 opens the directory in the desktop's file manager; every other code shows it
    // in the program's own viewer.
    if (helpers::Process().WinVersionCode == 95) {
        // The desktop's file manager stands in for "explorer "; its result is not examined.
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(platform::DosDrives::instance().toNative(dir)));
        return;
    }
    FileListViewer::ShowDirectory(&w_, dir);
}

}  // namespace brimlet::ui
