#pragma once

// The file-list viewer: a modal window listing the files of one directory, opened from a
// directory chooser of the main window when no desktop file manager is used.
//
//   FileListViewer::ShowDirectory(mainWindow, "C:\\cabs");
//
// loads the viewer (centred on the screen, captioned with the display name, owned by the
// main window), lists the directory and waits until the viewer is closed. Close, Enter and
// Esc unload it.

#include <QDialog>
#include <QString>

class QPushButton;

namespace brimlet::ui {

class FileChooser;

class FileListViewer : public QDialog {
    Q_OBJECT
public:
    explicit FileListViewer(QWidget* mainWindow);

    // Loads a viewer on the directory and shows it modally; returns when it has closed, at
    // once when the program is ending.
    static void ShowDirectory(QWidget* mainWindow, const QString& dosDirectory);

    // Lists the files of a DOS-form directory: every file that is neither hidden nor a
    // system file, whatever its name, sorted. A directory that is gone lists nothing.
    void setDirectory(const QString& dosDirectory);

    FileChooser* fileList() const { return fileList_; }
    QPushButton* closeButton() const { return closeButton_; }

    // Hides the viewer and deletes it when control returns to the event loop.
    void Unload();

public slots:
    // Esc presses Close.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileChooser* fileList_;
    QPushButton* closeButton_;
};

}  // namespace brimlet::ui
