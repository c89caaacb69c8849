/*
 * Builds a fixed-size modal dialog around one FileChooser and a Close button. ShowDirectory
 * creates it, fills it and blocks in exec(); a click on Close, or Esc by way of reject(), leads to
 * Unload, which releases the waiting caller.
 */
#include "ui/file_list_viewer.h"

#include <QPainter>
#include <QPushButton>

#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "ui/design_font.h"
#include "ui/file_chooser.h"
#include "ui/frame_painter.h"
#include "ui/main_window.h"
#include "ui/window_placement.h"

namespace brimlet::ui {

FileListViewer::FileListViewer(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    UseDesignFont(this);
    setFixedSize(TwipsToPixels(2610), TwipsToPixels(4860));

    fileList_ = new FileChooser(this);
    fileList_->setGeometry(TwipsRect(120, 120, 2340, 4125));
    // Every name, also one without a dot, which "*.*" would not match.
    fileList_->setPattern(QStringLiteral("*"));
    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    closeButton_->setGeometry(TwipsRect(120, 4365, 2340, 360));
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &FileListViewer::Unload);
    setTabOrder(fileList_, closeButton_);

    CentreOnScreen(this);
    setWindowTitle(helpers::DisplayName());
}

void FileListViewer::ShowDirectory(QWidget* mainWindow, const QString& dosDirectory) {
    if (platform::ModalWindowsEnded(mainWindow))
        return;  // the program is ending
    // The viewer must live on the heap, because Unload hands it to deleteLater().
    auto* viewer = new FileListViewer(mainWindow);
    viewer->setDirectory(dosDirectory);
    viewer->exec();
}

void FileListViewer::setDirectory(const QString& dosDirectory) {
    fileList_->setPath(dosDirectory);
}

void FileListViewer::Unload() {
    // Hiding a dialog ends its exec() loop, so ShowDirectory returns. Deletion is put off because
    // the button's click is still being handled here.
    hide();
    deleteLater();
}

void FileListViewer::reject() {
    // Going through the button gives Esc and Close one way out, so Esc also deletes the viewer and
    // does not merely hide it.
    closeButton_->click();
}

void FileListViewer::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The frame lies just outside the list, so the dialog has to paint it.
    DrawFrame3D(painter, fileList_->geometry(), 1);
}

}  // namespace brimlet::ui
