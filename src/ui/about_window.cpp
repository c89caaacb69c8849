/*
 * Builds a fixed-size dialog from twip coordinates and keeps hiding apart from unloading.
 * ShowModal reuses a hidden window that is still loaded, or creates one, and runs its modal loop.
 * The close button and reject() lead to Unload, which sets a flag before the deferred deletion,
 * while a background click leaves the flag alone, so the same object can be shown again. Both ways
 * meet in hideAndShowOwner, where hide() ends the loop.
 */
#include "ui/about_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "ui/about_texts.h"
#include "ui/app_icon.h"
#include "ui/design_font.h"
#include "ui/main_window.h"
#include "ui/window_placement.h"

namespace brimlet::ui {

namespace {

constexpr int kMargin = 8;  // pixels right of and below the content

// A label with centred text that sizes itself to it; the line ends of a text become the
// label's line breaks.
QLabel* makeCentred(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // The label is as wide as its longest line, so centring shifts only the shorter lines, and
    // left is the label's edge, not its centre.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();
    return label;
}

}  // namespace

QRect AboutWindow::iconShadowRect() {
    return TwipsRect(360, 345, 480, 480);
}

AboutWindow::AboutWindow(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Comes before the labels: they inherit the window's font, and adjustSize() measures their
    // text with it.
    UseDesignFont(this);

    iconBox_ = new QLabel(this);
    iconBox_->setGeometry(TwipsRect(255, 240, 480, 480));
    // Without this the label would not paint its background and the white would not show.
    iconBox_->setAutoFillBackground(true);
    QPalette white = iconBox_->palette();
    white.setColor(QPalette::Window, Qt::white);
    iconBox_->setPalette(white);
    iconBox_->setAlignment(Qt::AlignCenter);
    iconBox_->setPixmap(AppIconPixmap(32));

    titleLine_ = makeCentred(this, helpers::Process().AppTitle, 2970, 225);
    const std::array<QString, 5> texts = AboutBlocks(AboutTexts(), helpers::Process().CrLf);
    const int tops[] = {585, 1395, 2400, 2580, 3075};
    for (size_t i = 0; i < blocks_.size(); ++i)
        blocks_[i] = makeCentred(this, texts[i], 2685, tops[i]);

    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    closeButton_->setGeometry(TwipsRect(2145, 3480, 1155, 360));
    closeButton_->setDefault(true);
    // The lambda drops the signal's checked flag, which would otherwise arrive as showOwner =
    // false and leave the main window hidden behind.
    connect(closeButton_, &QPushButton::clicked, this, [this] { Unload(); });

    // The window holds all of its content, with a margin.
    QRect content = iconShadowRect();
    // The shadow is painted, not a child widget, so the union starts from it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        content = content.united(child->geometry());
    // QRect::right() is the last pixel inside: content ending at 199 is 200 wide and gives a
    // window width of 208.
    setFixedSize(content.right() + 1 + kMargin, content.bottom() + 1 + kMargin);

    CentreOnScreen(this);
    setWindowTitle(QStringLiteral(" About..."));
}

AboutWindow* AboutWindow::Loaded(QWidget* mainWindow) {
    for (AboutWindow* w : mainWindow->findChildren<AboutWindow*>(Qt::FindDirectChildrenOnly)) {
        // An unloaded window stays a child until the event loop deletes it, so it must be passed
        // over here.
        if (!w->unloaded_)
            return w;
    }
    return nullptr;
}

void AboutWindow::ShowModal(QWidget* mainWindow) {
    if (platform::ModalWindowsEnded(mainWindow))
        return;  // the program is ending
    AboutWindow* window = Loaded(mainWindow);
    if (window && window->isVisible())
        return;  // shown already: a second press while it opens
    if (!window)
        window = new AboutWindow(mainWindow);
    // Returns once the window is hidden; Unload may have scheduled its deletion by then, so the
    // pointer is not used again.
    window->exec();
}

void AboutWindow::Unload(bool showOwner) {
    if (unloaded_)
        return;
    unloaded_ = true;
    hideAndShowOwner(showOwner);
    deleteLater();
}

void AboutWindow::reject() {
    closeButton_->click();
}

void AboutWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Child widgets paint over their parent, so the icon box covers all but the strip 105 twips
    // wide at the right and bottom.
    QPainter(this).fillRect(iconShadowRect(), QColor(0x80, 0x80, 0x80));
}

void AboutWindow::mousePressEvent(QMouseEvent* event) {
    // Only a click on the window itself, not one that a label passed on.
    if (!childAt(event->position().toPoint())) {
        hideAndShowOwner(true);
        return;
    }
    QDialog::mousePressEvent(event);
}

void AboutWindow::hideAndShowOwner(bool showOwner) {
    hide();  // ends the modal display
    if (QWidget* owner = parentWidget(); owner && showOwner) {
        owner->show();
        owner->raise();
        owner->activateWindow();
    }
}

}  // namespace brimlet::ui
