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
    // Painting of the file lists and of the cabinet list held off (false) or back on.
    virtual void setFileListsPainting(bool on) = 0;
    virtual void setCabinetListPainting(bool on) = 0;
    // Puts the cabinet drive and directory choosers on the folder of a cabinet path.
    virtual void showCabinetFolder(const QString& folder) = 0;
    // The count captions and the controls that need a catalogue.
    virtual void UpdateCatalogueCounts() = 0;
};

}  // namespace brimlet::catalogue
