#pragma once

// The main window: every control of the window, its layout, tab order and start states.
// What the controls do is wired by the window's behaviour and the jobs.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "ui/catalogue_list_view.h"
#include "ui/directory_chooser.h"
#include "ui/drive_chooser.h"
#include "ui/file_chooser.h"
#include "ui/persistent_canvas.h"
#include "ui/selection_menu.h"

namespace brimlet::ui {

class HintTracker;
class IconBox;
class ProgressWindow;

class MainWindow : public PersistentCanvas {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What happens once before the window is first shown: the icon, centring, file list 2
    // over file list 1, the grey text of the choosers not usable yet and the frames.
    void Load();

    // The button that Enter presses when the focused control does not use Enter itself. As
    // on Windows, the button that Enter would press looks like the default one: a focused
    // push button (which takes Enter itself), otherwise this button.
    QPushButton* defaultButton() const { return defaultButton_; }
    void setDefaultButton(QPushButton* button);

    // The progress window, loaded when first asked for after an unload; owned by this window.
    ProgressWindow& LoadProgressWindow();
    void UnloadProgressWindow();
    bool ProgressWindowLoaded() const { return !progressWindow_.isNull(); }

    // Brings the window to the front, restored if it was minimised (a second start of the
    // program asks for this). Under Wayland the compositor raises a window only with an
    // activation token: the one the second start was given, when it had one.
    void activateFromOutside(const QByteArray& activationToken = {});

    // Files dropped on the window: a drag of one local file that `accepts` takes (its
    // native path) is offered the drop, and fileDropped() carries the path. Without a
    // filter the window takes no drops.
    void setFileDropFilter(std::function<bool(const QString&)> accepts);

    // Left column: cabinet files and destination.
    QLabel* cabDriveLabel;
    DriveChooser* cabDrive;
    QLabel* cabDirLabel;
    DirectoryChooser* cabDir;
    QLabel* extractDriveLabel;
    DriveChooser* extractDrive;
    QLabel* extractDirLabel;
    DirectoryChooser* extractDir;
    // Middle column: what to read, and the files of the catalogue.
    QLabel* fileTypeLabel;
    QComboBox* fileType;
    QLabel* fi_q;
    FileChooser* fileChooser;
    QLabel* li_files;
    CatalogueListView* fileList1;
    CatalogueListView* fileList2;
    // Right-middle column: list files and cabinets.
    QLabel* listDriveLabel;
    DriveChooser* listDrive;
    QLabel* listDirLabel;
    DirectoryChooser* listDir;
    QLabel* li_cabs;
    CatalogueListView* cabinetList;
    // Right column: picture, options, commands.
    IconBox* iconBox;
    QCheckBox* chainedCheck;
    QCheckBox* temporaryCheck;
    QCheckBox* listingConsoleCheck;
    QPushButton* bt_readdir;
    QPushButton* aboutButton;
    QLabel* lb_selected;
    QPushButton* extractButton;
    QCheckBox* extractionConsoleCheck;
    QPushButton* exitButton;
    // Bottom.
    QLabel* hintLine;

    // Keeps the hint line following the mouse (a child of the window).
    HintTracker* hints;
    // Not visible: the file lists' pop-up menu.
    SelectionMenu* selectionMenu;

    // The geometry of the icon's shadow and of the etched separator, in window pixels.
    static QRect iconShadowRect();
    static int separatorGreyY();
    static int separatorWhiteY();

signals:
    void fileDropped(const QString& nativePath);

protected:
    void paintBackground(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a job shows the progress window, activating this window (a click on it, a
    // second start that raises it) passes the activation on, so Esc still presses Abort.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The steps of the construction, in this order.
    void setUpFrame();
    void makeReadControls();
    void makeListingControls();
    void makeExtractionControls();
    void makeCommandControls();
    void makeOverlayAndStatusControls();
    void linkLabels();
    void setControlTabOrder();
    void setStartStates();

    // The application's focus changes move the default look; cut before the controls go.
    QMetaObject::Connection focusWatch_;
    QString droppableFile(const QMimeData* mime) const;
    // Gives the default look to the button that Enter presses now.
    void showEnterButton();

    QPushButton* defaultButton_ = nullptr;
    QPointer<ProgressWindow> progressWindow_;
    std::function<bool(const QString&)> acceptsDrop_;
};

// Twips to window pixels: 15 twips a pixel.
constexpr int TwipsToPixels(int twips) {
    return (twips + 7) / 15;
}
QRect TwipsRect(int left, int top, int width, int height);

}  // namespace brimlet::ui
