#pragma once

// The console window of a started program (show flag 1): a small window of the program's
// own, owned by the main window, titled with the command line, that shows what the program
// writes (standard output that is not redirected, and its error output) as it arrives. The
// run that opened it closes it when the program ends; it deletes itself when closed.
//
// It is shown without taking the activation: the window that is active (the progress window,
// whose Abort button Esc presses) stays active. Some window systems activate every window
// that appears; the console then hands the activation back at once, unless the user has
// already turned to it (the pointer entered it, or a button or key was pressed in it).

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

class QPlainTextEdit;

namespace brimlet::platform {

class ConsoleWindow : public QWidget {
    Q_OBJECT

public:
    ConsoleWindow(const QString& commandLine, QWidget* owner);

    // Adds output at the end, as it came (no line break added).
    void appendOutput(const QString& text);
    // Everything shown so far.
    QString output() const;

    // Shows the window and leaves the activation where it is.
    void showWithoutActivating();

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* text_;
    // The window that was active before this one, while an activation by the window system
    // is to be handed back to it.
    QPointer<QWindow> handBackTo_;
    bool handBack_ = false;
};

}  // namespace brimlet::platform
