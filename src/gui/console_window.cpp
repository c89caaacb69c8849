#include "gui/console_window.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace brimlet::platform {

namespace {

// Enough to follow a long listing without keeping all of it.
constexpr int kMaxLines = 5000;
// A command line may hold a cabinet's every name (megabytes of them), more than a title bar
// can show or a window manager should be handed: the title keeps its beginning.
constexpr qsizetype kLongestTitle = 1024;

QString titleOf(const QString& commandLine) {
    if (commandLine.size() <= kLongestTitle)
        return commandLine;
    qsizetype keep = kLongestTitle - 3;
    if (commandLine[keep - 1].isHighSurrogate())
        --keep;  // not half of a character
    return commandLine.left(keep) + QStringLiteral("...");
}

}  // namespace

ConsoleWindow::ConsoleWindow(const QString& commandLine, QWidget* owner)
    : QWidget(owner, Qt::Window), text_(new QPlainTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(titleOf(commandLine));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setMaximumBlockCount(kMaxLines);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(640, 300);
    setAttribute(Qt::WA_ShowWithoutActivating);
    text_->viewport()->installEventFilter(this);
    // The window that had the activation last, other than this one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus && focus != windowHandle())
            handBackTo_ = focus;
    });
}

void ConsoleWindow::showWithoutActivating() {
    handBackTo_ = QGuiApplication::focusWindow();
    handBack_ = true;
    show();
}

void ConsoleWindow::enterEvent(QEnterEvent* event) {
    handBack_ = false;  // the pointer came to the output
    QWidget::enterEvent(event);
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            handBack_ = false;  // the user turned to the output
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ConsoleWindow::appendOutput(const QString& text) {
    QString shown = text;
    shown.remove(u'\r');
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void ConsoleWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && handBack_) {
        handBack_ = false;
        if (handBackTo_ && handBackTo_->isVisible())
            handBackTo_->requestActivate();
    }
    // A job disables the main window while the program runs, which reaches its owned
    // windows too; the output must still be scrollable.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setEnabled(true);
}

QString ConsoleWindow::output() const {
    return text_->toPlainText();
}

}  // namespace brimlet::platform
