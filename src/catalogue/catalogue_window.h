#pragma once

// The catalogue's lists as the list-file reader sees them: their models and the few window
// changes around a reading. The user interface implements it.

#include <QString>

namespace brimlet::catalogue {

class CatalogueModel;

class CatalogueWindow {
public:
    virtual ~CatalogueWindow() = default;

    virtual CatalogueModel& cabinetCatalogue() = 0;
    // The active file list's model. Asked afresh after every yield: the selection mode may
    // have changed meanwhile.
    virtual CatalogueModel& fileCatalogue() = 0;
    // The active file list hidden while a list file is read into it (false) and shown again
    // (true), with the focus back on it when it had it.
    virtual void setFileListShown(bool on) = 0;
    // Painting of the cabinet list held off (false) or back on.
    virtual void setCabinetListPainting(bool on) = 0;
    // Puts the cabinet drive and directory choosers on the folder of a cabinet path.
    virtual void showCabinetFolder(const QString& folder) = 0;
    // The count captions and the controls that need a catalogue.
    virtual void UpdateCatalogueCounts() = 0;
};

}  // namespace brimlet::catalogue
