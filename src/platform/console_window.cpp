#include "platform/console_window.h"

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

}  // namespace

ConsoleWindow::ConsoleWindow(const QString& commandLine, QWidget* owner)
    : QWidget(owner, Qt::Window), text_(new QPlainTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(commandLine);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setMaximumBlockCount(kMaxLines);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(640, 300);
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
    // A job disables the main window while the program runs, which reaches its owned
    // windows too; the output must still be scrollable.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setEnabled(true);
}

QString ConsoleWindow::output() const {
    return text_->toPlainText();
}

}  // namespace brimlet::platform
