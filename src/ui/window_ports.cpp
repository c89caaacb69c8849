/*
 * Carries what the jobs, the listing and the selection ask for to the controls of the main window.
 * SelectionListPort forwards to one list view; WindowPorts holds one for the cabinets and one for
 * each select mode, and looks up the active file list from the selection's mode at each use. Some
 * calls come in pairs and share state: beginJob keeps the focus that endJob gives back, and
 * setFileListShown(false) sets a flag that makes showFileList keep both lists hidden until
 * setFileListShown(true).
 */
#include "ui/window_ports.h"

#include "extraction/file_selection.h"
#include "ui/control_states.h"
#include "ui/hint_line.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace brimlet::ui {

catalogue::CatalogueModel& SelectionListPort::catalogue() {
    return view_.catalogue();
}

const catalogue::CatalogueModel& SelectionListPort::catalogue() const {
    return view_.catalogue();
}

void SelectionListPort::setRowSelected(int row, bool on) {
    view_.setRowSelected(row, on);
}

void SelectionListPort::selectRange(bool on, int first, int last) {
    view_.selectRange(on, first, last);
}

int SelectionListPort::topRow() const {
    return view_.topRow();
}

void SelectionListPort::setTopRow(int row) {
    view_.setTopRow(row);
}

int SelectionListPort::caretRow() const {
    return view_.caretRow();
}

void SelectionListPort::setCaretRow(int row) {
    view_.setCaretRow(row);
}

void SelectionListPort::repaintSelection() {
    view_.repaintSelection();
}

// While updates are off the view paints nothing; Qt schedules a repaint when they come back on, so
// each call with false needs one with true after it.
void SelectionListPort::setPainting(bool on) {
    view_.setUpdatesEnabled(on);
}

bool SelectionListPort::listEnabled() const {
    return view_.isEnabled();
}

void SelectionListPort::setListEnabled(bool on) {
    view_.setEnabled(on);
}

bool SelectionListPort::listHasFocus() const {
    return view_.hasFocus();
}

void SelectionListPort::takeFocus() {
    view_.setFocus();
}

// The three list ports bind references here, so the window's lists must exist before the ports are
// made. As a child of the window, this object is deleted with it.
WindowPorts::WindowPorts(MainWindow& window, platform::ProgramStarter& programs)
    : QObject(&window),
      w_(window),
      programs_(programs),
      cabinets_(*window.cabinetList),
      files1_(*window.fileList1),
      files2_(*window.fileList2) {}

catalogue::ListingRequest WindowPorts::listingRequest() const {
    catalogue::ListingRequest r;
    r.cabinetDirectory = w_.cabDir->path();
    r.cabinetFile = w_.fileChooser->fileName();
    r.listDirectory = w_.listDir->path();
    r.chained = w_.chainedCheck->isChecked();
    r.temporary = w_.temporaryCheck->isChecked();
    r.showConsole = w_.listingConsoleCheck->isChecked();
    return r;
}

extraction::ExtractionRequest WindowPorts::extractionRequest() const {
    extraction::ExtractionRequest r;
    r.cabinetDirectory = w_.cabDir->path();
    r.destination = w_.extractDir->path();
    r.showConsole = w_.extractionConsoleCheck->isChecked();
    return r;
}

QWidget* WindowPorts::jobParent() {
    return &w_;
}

void WindowPorts::showHint(const QString& text) {
    ShowHint(w_, text);
}

// endJob must get the same value: with true here and false there, the window would stay disabled.
void WindowPorts::beginJob(bool disable) {
    if (!disable)
        return;
    focusBeforeJob_ = w_.focusWidget();
    w_.setEnabled(false);
}

void WindowPorts::endJob(bool disabled) {
    if (!disabled)
        return;
    // Enabling and showing come before the focus is given back, because a child of a disabled or
    // hidden window reports itself as disabled or not visible and would be passed over.
    w_.setEnabled(true);
    w_.show();
    w_.repaint();
    w_.activateWindow();
    // Disabling the window took the focus from its control; it goes back where it was,
    // when that control is still there and usable.
    if (focusBeforeJob_ && focusBeforeJob_->isEnabled() && focusBeforeJob_->isVisible())
        focusBeforeJob_->setFocus();
    focusBeforeJob_ = nullptr;
}

// Without `load`, a progress window that is not loaded gives null, and asking does not load it.
jobs::ProgressDisplay* WindowPorts::progress(bool load) {
    if (load)
        return &w_.LoadProgressWindow();
    return w_.ProgressWindowLoaded() ? &w_.LoadProgressWindow() : nullptr;
}

void WindowPorts::unloadProgress() {
    if (w_.ProgressWindowLoaded())
        w_.UnloadProgressWindow();
}

// Until setSelection has been called, and in a mode other than 2, the first list is the active
// one.
CatalogueListView& WindowPorts::activeFileView() const {
    return selection_ && selection_->SelectMode() == 2 ? *w_.fileList2 : *w_.fileList1;
}

catalogue::CatalogueModel& WindowPorts::cabinetCatalogue() {
    return w_.cabinetList->catalogue();
}

catalogue::CatalogueModel& WindowPorts::fileCatalogue() {
    return activeFileView().catalogue();
}

void WindowPorts::setFileListShown(bool on) {
    if (!on) {
        CatalogueListView& list = activeFileView();
        // The focus is taken off the list first: hiding a list with the focus would hand
        // it to the next control (the file chooser would make Read the default button).
        // The window's focus control counts, also while the progress window is active.
        fileListHadFocus_ = w_.focusWidget() == &list;
        if (fileListHadFocus_)
            list.clearFocus();
        // Set before the list is hidden, so that a change of mode in the meantime, which goes
        // through showFileList, brings neither list into view.
        fileListHidden_ = true;
        list.hide();
        return;
    }
    // Cleared first, or showFileList would hide the very list it is called to show. The mode is
    // read again, so the list that appears, and takes the focus, may be the other one.
    fileListHidden_ = false;
    showFileList(selection_ ? selection_->SelectMode() : 1);
    // The focus goes back to the list, unless the user has put it elsewhere meanwhile.
    if (fileListHadFocus_ && !w_.focusWidget())
        activeFileView().setFocus();
    fileListHadFocus_ = false;
}

void WindowPorts::setCabinetListPainting(bool on) {
    w_.cabinetList->setUpdatesEnabled(on);
}

void WindowPorts::showCabinetFolder(const QString& folder) {
    w_.cabDrive->setDrive(folder);
    w_.cabDir->setPath(folder);
}

// The selection count is brought up to date first, so that with no rows the disabling below has
// the last word on the extract button.
void WindowPorts::UpdateCatalogueCounts() {
    if (selection_)
        selection_->UpdateSelectionCount();
    CatalogueListView& files = activeFileView();
    const int fileRows = files.rows().size();
    // This only disables. With rows present, the button and its check box are left as they are,
    // since showSelectedCount enables them by the number of selected files.
    if (fileRows == 0) {
        w_.extractButton->setEnabled(false);
        w_.extractionConsoleCheck->setEnabled(false);
    }
    // The ampersand makes F the label's shortcut key, which moves the focus to the buddy set in
    // showFileList. 12 rows read "12 File(s) in Cabinet:", with the F underlined.
    w_.li_files->setText(QString::number(fileRows) + " &File(s) in Cabinet:");
    w_.li_files->adjustSize();
    files.setEnabled(fileRows != 0);
    w_.li_files->setEnabled(fileRows != 0);
    EnableWithLabel(w_.extractDrive, w_.extractDriveLabel, fileRows);
    EnableWithLabel(w_.extractDir, w_.extractDirLabel, fileRows);
    const int cabinetRows = w_.cabinetList->rows().size();
    w_.li_cabs->setText(QString::number(cabinetRows) + " &Cabinet(s):");
    w_.li_cabs->adjustSize();
    w_.cabinetList->setEnabled(cabinetRows != 0);
    w_.li_cabs->setEnabled(cabinetRows != 0);
}

void WindowPorts::showFileList(int mode) {
    CatalogueListView& shown = mode == 2 ? *w_.fileList2 : *w_.fileList1;
    CatalogueListView& hidden = mode == 2 ? *w_.fileList1 : *w_.fileList2;
    // While a list file is read both stay hidden; the reading shows the active one after.
    if (fileListHidden_) {
        shown.hide();
    } else {
        shown.show();
        shown.raise();
    }
    hidden.hide();
    // The buddy changes even while both lists are hidden, so the label's shortcut key already
    // leads to the right list when it appears.
    w_.li_files->setBuddy(&shown);
}

QWidget* WindowPorts::selectionParent() {
    return &w_;
}

void WindowPorts::showSelectedCount(int n) {
    w_.extractButton->setEnabled(n != 0);
    w_.extractionConsoleCheck->setEnabled(n != 0);
    // Zero takes the singular too: "0 File selected", "1 File selected", "2 Files selected".
    w_.lb_selected->setText(QString::number(n) + (n <= 1 ? " File selected" : " Files selected"));
    w_.lb_selected->adjustSize();
}

void WindowPorts::makeExtractDefault() {
    w_.setDefaultButton(w_.extractButton);
}

// click() does nothing on a disabled button, so after showSelectedCount(0) this starts no
// extraction.
void WindowPorts::pressExtract() {
    w_.extractButton->click();
}

void WindowPorts::checkMode(int mode) {
    w_.selectionMenu->checkMode(mode);
}

}  // namespace brimlet::ui
