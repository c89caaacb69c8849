#include "gui/message_seam.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>

namespace brimlet::platform {

namespace {

std::atomic<int> beepCount{0};
// The innermost live scope; boxes are shown on the GUI thread only.
MessageSeamScope* currentScope = nullptr;

MessageAnswer showBox(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);  // names with '<' or '&' are shown as they are
    QString text = request.text;
    text.replace("\r\n", "\n");
    box.setText(text);
    box.setIcon(request.icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Question);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    if (request.buttons == MessageButtons::OkCancel) {
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    }
    box.exec();
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // Closing the box from the window manager counts as the escape button.
    return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

// Marks the main window whose program is ending (a property of the window, so that every
// window it owns finds it through its owners).
constexpr char kEndedProperty[] = "brimlet.modalWindowsEnded";

}  // namespace

void EndModalWindows(QWidget* mainWindow) {
    if (!mainWindow)
        return;
    mainWindow->setProperty(kEndedProperty, true);
    // A box's own close answers it as its escape button: its modal loop ends, and ShowMessage
    // returns once the frames above it have returned.
    for (QMessageBox* box : mainWindow->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            box->close();
    }
}

bool ModalWindowsEnded(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kEndedProperty).toBool())
            return true;
    }
    return false;
}

void Beep() {
    ++beepCount;
    QApplication::beep();
}

int BeepCount() {
    return beepCount.load();
}

MessageAnswer WidgetMessageBoxes::show(QWidget* parent, const MessageRequest& request) {
    if (ModalWindowsEnded(parent))
        return EscapeAnswer(request);
    Beep();
    if (MessageSeamScope* scope = currentScope) {
        scope->shown_.push_back(request);
        return scope->answer_ ? scope->answer_(request) : MessageAnswer::Ok;
    }
    return showBox(parent, request);
}

MessageSeamScope::MessageSeamScope(Answer answer)
    : answer_(std::move(answer)), beepsBefore_(BeepCount()), previous_(currentScope) {
    currentScope = this;
}

MessageSeamScope::~MessageSeamScope() {
    currentScope = previous_;
}

}  // namespace brimlet::platform
