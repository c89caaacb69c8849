#pragma once

// The about window: the program's icon with its shadow, the product title and five blocks
// of information, shown modally from the main window's About button or F1.
//
//   AboutWindow::ShowModal(mainWindow);
//
// loads the window if it is not loaded (centred on the screen, owned by the main window)
// and waits until it is closed or hidden. Close, Enter and Esc unload it; a click on its
// background only hides it. Either way the main window is shown and brought to the front.

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace brimlet::ui {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* mainWindow);

    // Shows the loaded about window of mainWindow, or a new one, modally. Nothing happens
    // while it is shown already or once the program is ending (platform/message_seam.h).
    static void ShowModal(QWidget* mainWindow);
    // The about window of mainWindow that is loaded (shown or hidden), if any.
    static AboutWindow* Loaded(QWidget* mainWindow);

    QLabel* iconBox() const { return iconBox_; }
    QLabel* titleLine() const { return titleLine_; }
    QLabel* block(int i) const { return blocks_.at(static_cast<size_t>(i)); }
    QPushButton* closeButton() const { return closeButton_; }
    // The shadow behind the icon box, painted on the window.
    static QRect iconShadowRect();

    // Hides the window, shows the main window and deletes this one when control returns
    // to the event loop. When the main window itself is unloading it must not be shown
    // again (the program would not end): showOwner false leaves it alone.
    void Unload(bool showOwner = true);

public slots:
    // Esc presses Close.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void hideAndShowOwner(bool showOwner);

    QLabel* iconBox_;
    QLabel* titleLine_;
    std::array<QLabel*, 5> blocks_{};
    QPushButton* closeButton_;
    bool unloaded_ = false;
};

}  // namespace brimlet::ui
