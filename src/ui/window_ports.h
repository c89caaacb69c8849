#pragma once

// The main window as the jobs and the file selection see it: the interfaces of
// jobs/job_window.h, catalogue/catalogue_window.h and extraction/selection_window.h
// implemented over the window's controls, and the requests a job reads from the choosers
// and check boxes when it starts.

#include <QObject>
#include <QPointer>

#include <memory>

#include "catalogue/catalogue_window.h"
#include "catalogue/list_file_creation.h"
#include "extraction/extraction_job.h"
#include "extraction/selection_window.h"
#include "jobs/job_window.h"

namespace brimlet::extraction {
class FileSelection;
}

namespace brimlet::ui {

class CatalogueListView;
class MainWindow;

// One catalogue list view as the selection sees it.
class SelectionListPort : public extraction::SelectionList {
public:
    explicit SelectionListPort(CatalogueListView& view) : view_(view) {}

    catalogue::CatalogueModel& catalogue() override;
    const catalogue::CatalogueModel& catalogue() const override;
    void setRowSelected(int row, bool on) override;
    void selectRange(bool on, int first, int last) override;
    int topRow() const override;
    void setTopRow(int row) override;
    int caretRow() const override;
    void setCaretRow(int row) override;
    void repaintSelection() override;
    void setPainting(bool on) override;
    bool listEnabled() const override;
    void setListEnabled(bool on) override;
    bool listHasFocus() const override;
    void takeFocus() override;

private:
    CatalogueListView& view_;
};

class WindowPorts : public QObject,
                    public jobs::JobWindow,
                    public catalogue::CatalogueWindow,
                    public extraction::SelectionWindow {
    Q_OBJECT
public:
    // The jobs start their programs through `programs`, which outlives the ports.
    WindowPorts(MainWindow& window, platform::ProgramStarter& programs);

    // The selection whose mode tells the active file list; set once when wiring.
    void setSelection(extraction::FileSelection* selection) { selection_ = selection; }

    catalogue::ListingRequest listingRequest() const;
    extraction::ExtractionRequest extractionRequest() const;

    // JobWindow
    QWidget* jobParent() override;
    platform::ProgramStarter& programStarter() override { return programs_; }
    void showHint(const QString& text) override;
    void beginJob(bool disable) override;
    void endJob(bool disabled) override;
    jobs::ProgressDisplay* progress(bool load) override;
    void unloadProgress() override;

    // CatalogueWindow
    catalogue::CatalogueModel& cabinetCatalogue() override;
    catalogue::CatalogueModel& fileCatalogue() override;
    void setFileListShown(bool on) override;
    void setCabinetListPainting(bool on) override;
    void showCabinetFolder(const QString& folder) override;
    void UpdateCatalogueCounts() override;

    // SelectionWindow
    extraction::SelectionList& cabinetList() override { return cabinets_; }
    extraction::SelectionList& fileList(int mode) override { return mode == 2 ? files2_ : files1_; }
    void showFileList(int mode) override;
    QWidget* selectionParent() override;
    void showSelectedCount(int n) override;
    void makeExtractDefault() override;
    void pressExtract() override;
    void checkMode(int mode) override;

private:
    CatalogueListView& activeFileView() const;

    MainWindow& w_;
    platform::ProgramStarter& programs_;
    extraction::FileSelection* selection_ = nullptr;
    SelectionListPort cabinets_;
    SelectionListPort files1_;
    SelectionListPort files2_;
    QPointer<QWidget> focusBeforeJob_;
    bool fileListHidden_ = false;    // hidden while a list file is read
    bool fileListHadFocus_ = false;  // and it had the focus when it was hidden
};

}  // namespace brimlet::ui
