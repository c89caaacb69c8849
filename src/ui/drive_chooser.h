#pragma once

// A drop-down of the mapped drives, shown as "c: [/home/ann]".

#include <QComboBox>

namespace brimlet::ui {

class DriveChooser : public QComboBox {
    Q_OBJECT
public:
    explicit DriveChooser(QWidget* parent = nullptr);

    // Re-reads the drive map.
    void reload();

    // The chosen drive, upper case ("C"), or a null QChar when there are no drives.
    QChar drive() const;
    // Chooses the drive of a DOS path ("D:\x" or "d:"); an unmapped drive changes nothing.
    void setDrive(const QString& drivePath);

signals:
    // The chosen drive changed, by the user or from code.
    void driveChanged(QChar drive);

protected:
    // Whatever text colour it is given, it shows the window's disabled look while disabled.
    void changeEvent(QEvent* event) override;
};

}  // namespace brimlet::ui
