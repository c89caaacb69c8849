/*
 * Shows a running job's status, animates a row of markers and turns each way of dismissing the
 * window into a press of Abort. The constructor creates and places the parts, prepare() lays them
 * out for a run, and stepMarkers() then moves one marker at a time from the base line set there.
 * An abort only sets a mark and emits a signal; the window stays until Unload().
 */
#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/dos_text.h"
#include "ui/design_font.h"
#include "ui/main_window.h"

namespace brimlet::ui {

namespace {

// Used only without a main window: 8565 twips give (8565 + 7) / 15 = 571 pixels.
constexpr int kDesignWidthTwips = 8565;
constexpr int kHeightTwips = 2100;

// A filled rectangle without outline in the window-text colour.
class ProgressMarker : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::WindowText));
    }
};

// The text is a placeholder that gives the label a first size; prepare() replaces it.
QLabel* makeLine(QWidget* parent, int left, int top) {
    auto* line = new QLabel(QStringLiteral("Label1"), parent);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    line->move(TwipsToPixels(left), TwipsToPixels(top));
    line->adjustSize();
    return line;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Brimlet..."));
    UseDesignFont(this);

    statusLine_ = makeLine(this, 2340, 255);
    targetLine_ = makeLine(this, 2325, 525);
    targetLine_->hide();
    markers_[0] = new ProgressMarker(this);
    markers_[0]->setGeometry(TwipsRect(2415, 1050, 270, 90));
    abortButton_ = new QPushButton(QStringLiteral("&Abort"), this);
    abortButton_->setGeometry(TwipsRect(1905, 1500, 1500, 360));
    abortButton_->setDefault(true);
    connect(abortButton_, &QPushButton::clicked, this, &ProgressWindow::pressAbort);

    // Load: the main window's left edge and width, centred vertically on the screen.
    const int width = mainWindow ? mainWindow->width() : TwipsToPixels(kDesignWidthTwips);
    setFixedSize(width, TwipsToPixels(kHeightTwips));
    QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    const int left = mainWindow ? mainWindow->frameGeometry().left() : area.left();
    // On a screen 1080 pixels high starting at 0, a height of 140 gives a top of 470.
    move(left, area.top() + (area.height() - frameGeometry().height()) / 2);

    // The copies lie on top of marker 0 until prepare() spreads them out.
    for (int j = 1; j < kMarkerCount; ++j) {
        markers_[j] = new ProgressMarker(this);
        markers_[j]->setGeometry(markers_[0]->geometry());
        markers_[j]->show();
    }
    abortButton_->move((this->width() - abortButton_->width()) / 2, abortButton_->y());
}

void ProgressWindow::prepare(const QString& status, const std::optional<QString>& target) {
    auto centre = [this](QLabel* line) {
        line->adjustSize();
        line->move((width() - line->width()) / 2, line->y());
    };
    // The status line must be sized and centred first, as the marker row takes its position and
    // width from it.
    statusLine_->setText(status);
    centre(statusLine_);
    if (target) {
        targetLine_->setText(QStringLiteral("To ") + platform::UpperCase(*target));
        centre(targetLine_);
        targetLine_->show();
    } else {
        targetLine_->hide();
    }

    baseLine_ = markers_[0]->y() + 1;
    const int unit = statusLine_->width() / 10;
    const int left = statusLine_->x();
    for (int j = 0; j < kMarkerCount; ++j) {
        QWidget* m = markers_[size_t(j)];
        m->setGeometry(left + j * unit, baseLine_, unit + 2, m->height());
    }
    raisedMarker_ = -1;
    displacement_ = 5;

    abortButton_->setEnabled(true);
    abortButton_->setDefault(true);  // Esc presses it too: reject() does
    abortMark_.clear();

    show();
    // Paints at once instead of waiting for the event loop.
    repaint();
}

// Puts the previous marker back and displaces the next one, returning to marker 0 after marker 9.
// The offset changes sign each step, so marker 0 moves 5 pixels down, marker 1 5 pixels up, and so
// on.
void ProgressWindow::stepMarkers() {
    if (raisedMarker_ >= 0) {
        QWidget* back = markers_[size_t(raisedMarker_)];
        back->move(back->x(), baseLine_);
    }
    raisedMarker_ = raisedMarker_ + 1 > 9 ? 0 : raisedMarker_ + 1;
    QWidget* raised = markers_[size_t(raisedMarker_)];
    raised->move(raised->x(), baseLine_ + displacement_);
    displacement_ = -displacement_;
}

void ProgressWindow::Unload() {
    hide();
    // Deferred deletion lets a caller still inside one of this window's methods or signals return
    // first.
    deleteLater();
}

// The base class is not called, so Esc does not hide the dialog.
void ProgressWindow::reject() {
    abortButton_->click();  // does nothing while the button is disabled
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    abortButton_->click();
}

void ProgressWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Disabling the owner reaches its owned windows too; this one must stay usable. A
    // window can be enabled under a disabled owner, and the Abort button keeps its own
    // disabled state.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setEnabled(true);
}

// The mark is set before the signal, so a directly connected slot already reads "X".
void ProgressWindow::pressAbort() {
    abortButton_->setEnabled(false);
    abortMark_ = QStringLiteral("X");
    emit abortRequested();
}

}  // namespace brimlet::ui
