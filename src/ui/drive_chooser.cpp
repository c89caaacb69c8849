/*
 * Fills a combo box from the shared drive map and stores each row's letter as item data, so
 * lookups go by letter and not by the shown text. A selection change by the user or through
 * setDrive comes out as driveChanged, while reload works silently.
 */
#include "ui/drive_chooser.h"

#include <QEvent>

#include "platform/dos_drives.h"
#include "ui/disabled_look.h"

using brimlet::platform::DosDrives;

namespace brimlet::ui {

DriveChooser::DriveChooser(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    reload();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!drive().isNull())
            emit driveChanged(drive());
    });
}

void DriveChooser::reload() {
    // Clearing and refilling would otherwise emit driveChanged for passing selections. The final
    // choice is silent too, so a caller that needs it reads drive() afterwards.
    QSignalBlocker block(this);
    QChar keep = drive();
    clear();
    const DosDrives& drives = DosDrives::instance();
    for (QChar letter : drives.letters())
        addItem(drives.chooserText(letter), QVariant(letter));
    // If E was chosen and is no longer mapped, findData gives -1 and the first row is taken.
    int index = findData(QVariant(keep.isNull() ? drives.currentDrive() : keep));
    setCurrentIndex(index < 0 ? 0 : index);
}

QChar DriveChooser::drive() const {
    QVariant v = currentData();
    return v.isValid() ? v.toChar() : QChar();
}

void DriveChooser::setDrive(const QString& drivePath) {
    if (drivePath.isEmpty())
        return;
    int index = findData(QVariant(drivePath[0].toUpper()));
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveChooser::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        KeepDisabledLook(this);
}

}  // namespace brimlet::ui
