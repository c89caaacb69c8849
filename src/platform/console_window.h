#pragma once

// The console window of a started program (show flag 1): a small window of the program's
// own, owned by the main window, titled with the command line, that shows what the program
// writes (standard output that is not redirected, and its error output) as it arrives. The
// run that opened it closes it when the program ends; it deletes itself when closed.

#include <QString>
#include <QWidget>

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

protected:
    void changeEvent(QEvent* event) override;

private:
    QPlainTextEdit* text_;
};

}  // namespace brimlet::platform
