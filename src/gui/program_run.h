#pragma once

// One started program as WinExec sees it: either a single native program, or a batch file
// whose commands run one after the other (each with its own redirection). Standard input is
// empty; standard output goes to a redirection file, to the console window, or nowhere; the
// error output is shown in the console window and its last lines are kept.
//
// A batch stops at a line that cannot be run (faulty, unknown program, unwritable
// redirection file) or whose program crashed; otherwise every line runs, and the exit
// status is that of the last command, as the DOS command interpreter has it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

#include "gui/output_pipe.h"
#include "platform/batch_interpreter.h"
#include "platform/program_starter.h"

class QProcess;
class QWidget;

namespace brimlet::platform {

class ConsoleWindow;

class ProgramRun : public QObject {
    Q_OBJECT

public:
    // `commandLine` titles the console window, shown (with `owner` as its owner) when
    // `showConsole` is set.
    ProgramRun(const QString& commandLine, bool showConsole, QWidget* owner,
               QObject* parent = nullptr);
    ~ProgramRun() override;

    // Starts a single program (already resolved) with the arguments after the program.
    // False, with `error` set, when it cannot be started.
    bool startProgram(const QString& nativeProgram, const QStringList& arguments, QString& error);
    // Starts a batch run over parsed lines. A run with no lines ends at once.
    void startBatch(std::vector<BatchLine> lines);

    bool running() const { return outcome_.ending == ProgramEnding::Running; }
    // Blocks up to `msecs` for the current command to end (output is read meanwhile and the
    // next batch line started). True when the whole run has ended.
    bool waitForEnd(int msecs);

    ProgramOutcome outcome() const;
    QPointer<ConsoleWindow> console() const { return console_; }

signals:
    void ended();

private:
    bool launch(const QString& nativeProgram, const QStringList& arguments,
                const QString& outputFile, bool append, QString& error);
    // The standard output into the file, or into a pipe read from a timer.
    void setUpOutput(QProcess* process, const QString& outputNative);
    void runNextLine();
    void commandFinished();
    void finish(ProgramEnding ending, const QString& errorText = QString());
    void takeOutput(const QByteArray& data);
    void readErrors(QProcess* from);

    QString commandLine_;
    bool showConsole_;
    QPointer<QWidget> owner_;
    QPointer<ConsoleWindow> console_;
    QProcess* process_ = nullptr;         // the current command; a child of this object
    std::unique_ptr<OutputPipe> output_;  // its standard output, unless redirected
    QTimer outputPoll_;                   // reads output_ while it runs
    std::vector<BatchLine> lines_;
    size_t nextLine_ = 0;
    bool batch_ = false;
    ProgramOutcome outcome_;
    QByteArray errorTail_;
    QByteArray outputPartial_;  // the standard output after its last line break
    QStringDecoder outDecoder_{QStringDecoder::Utf8};
    QStringDecoder errDecoder_{QStringDecoder::Utf8};
};

}  // namespace brimlet::platform
