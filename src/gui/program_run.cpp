/*
 * Runs native commands one at a time through QProcess and gathers their output and errors into one
 * outcome. startProgram and startBatch both reach launch, which sets up the output and starts the
 * process; commandFinished then drains what is left and either goes to the next batch line or
 * calls finish, which emits ended(). Standard output comes from the polled pipe or from the
 * process's own signal, and both feed takeOutput. Signals and timer run on this object's thread,
 * so the shared state needs no lock.
 */
#include "gui/program_run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <algorithm>

#include "gui/console_window.h"
#include "platform/program_resolution.h"

namespace brimlet::platform {

namespace {

// Both limits apply: outcome() reports at most the last 10 non-blank lines found in the last 8192
// bytes of error output.
constexpr qsizetype kErrorTailBytes = 8192;
constexpr int kErrorTailLines = 10;
// How often the output pipe is read while the program runs: as often as the progress
// markers move.
constexpr int kOutputPollMs = 10;

}  // namespace

ProgramRun::ProgramRun(const QString& commandLine, bool showConsole, QWidget* owner,
                       QObject* parent)
    : QObject(parent), commandLine_(commandLine), showConsole_(showConsole), owner_(owner) {
    outputPoll_.setInterval(kOutputPollMs);
    connect(&outputPoll_, &QTimer::timeout, this, [this] {
        if (output_)
            takeOutput(output_->readAvailable());
    });
}

ProgramRun::~ProgramRun() {
    if (console_)
        console_->close();
}

// A failed start is reported only through the result and `error`; ended() is not emitted for it.
bool ProgramRun::startProgram(const QString& nativeProgram, const QStringList& arguments,
                              QString& error) {
    batch_ = false;
    return launch(nativeProgram, arguments, QString(), false, error);
}

// With no lines, or when the first line cannot be started, ended() is emitted before this returns,
// so a caller that connects afterwards has to check running() first.
void ProgramRun::startBatch(std::vector<BatchLine> lines) {
    batch_ = true;
    lines_ = std::move(lines);
    nextLine_ = 0;
    runNextLine();
}

bool ProgramRun::launch(const QString& nativeProgram, const QStringList& arguments,
                        const QString& outputFile, bool append, QString& error) {
    QString outputNative;
    if (!outputFile.isEmpty()) {
        // The file is created (or emptied) here, as the interpreter does before the command
        // runs, so that a folder that cannot be written is told apart from a failed start.
        outputNative = RedirectionTarget(outputFile);
        QFile out(outputNative);
        // An empty native name is tested first, so no open is tried on it and the message can tell
        // an unmapped drive from a file error.
        if (outputNative.isEmpty() ||
            !out.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate))) {
            error = QStringLiteral("Cannot write %1: %2")
                        .arg(outputFile, outputNative.isEmpty()
                                             ? QStringLiteral("the drive is not mapped")
                                             : out.errorString());
            return false;
        }
    }

    // The commands of a batch share one window. The pointer clears itself when the user closes
    // that window, so the next command opens a new one.
    if (showConsole_ && !console_) {
        console_ = new ConsoleWindow(commandLine_, owner_);
        console_->showWithoutActivating();  // Esc must still reach the progress window
    }

    auto* process = new QProcess(this);
    process->setProgram(nativeProgram);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    setUpOutput(process, outputNative);
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { readErrors(process); });
    // A program that fails to start never reports finished.
    connect(process, &QProcess::finished, this, &ProgramRun::commandFinished);
    process_ = process;
    process->start();
    // The child received its own copy during start(). While this copy stayed open, reading the
    // pipe could not reach its end even after the program had gone.
    if (output_)
        output_->closeWriteEnd();
    // On failure commandFinished will not run, so the pipe and the process are given up here.
    if (!process->waitForStarted()) {
        output_.reset();
        error = QStringLiteral("%1: %2").arg(nativeProgram, process->errorString());
        process_ = nullptr;
        process->deleteLater();
        return false;
    }
    outcome_.ending = ProgramEnding::Running;
    if (output_)
        outputPoll_.start();
    return true;
}

void ProgramRun::setUpOutput(QProcess* process, const QString& outputNative) {
    output_.reset();
    if (!outputNative.isEmpty()) {
        // Append in both cases: launch has already emptied the file if it was to be replaced, and
        // existing text must survive if it was not.
        process->setStandardOutputFile(outputNative, QIODevice::Append);
        return;
    }
    // Output not redirected is read (and shown in the console window, when there is one):
    // the caller gets its lines. It goes through a pipe of this run's own, read from a timer
    // (output_pipe.h); where no such pipe can be had, through the process's, read as it comes.
    auto pipe = std::make_unique<OutputPipe>();
    if (pipe->open()) {
        // The null device keeps QProcess from making a pipe of its own. The modifier runs in the
        // child after that redirection and puts the write end in its place; it captures the plain
        // descriptor, since little more than a system call is allowed between fork and exec.
        process->setStandardOutputFile(QProcess::nullDevice());
        const int writeEnd = pipe->writeEnd();
        process->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        output_ = std::move(pipe);
        return;
    }
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { takeOutput(process->readAllStandardOutput()); });
}

// Starts one command and returns; commandFinished calls it again for the next. The index moves on
// before the launch, so that call finds the following line. Programs are resolved only when their
// turn comes, so earlier lines have already run when a later one fails.
void ProgramRun::runNextLine() {
    while (nextLine_ < lines_.size()) {
        const BatchLine& line = lines_[nextLine_++];
        const QString where = QStringLiteral("Line %1: ").arg(line.number);
        if (!line.command)
            return finish(ProgramEnding::FailedToStart, where + line.error);
        const BatchCommand& command = *line.command;
        const ResolvedProgram program = ResolveProgram(command.arguments.first());
        if (program.kind == ResolvedProgram::Kind::Batch)
            return finish(ProgramEnding::FailedToStart,
                          where + QStringLiteral("A batch file cannot run another one"));
        if (program.kind == ResolvedProgram::Kind::Refused)
            return finish(ProgramEnding::FailedToStart, where + program.errorText);
        QString error;
        if (!launch(program.nativePath, command.arguments.mid(1), command.outputFile,
                    command.append, error))
            return finish(ProgramEnding::FailedToStart, where + error);
        return;  // runs until commandFinished
    }
    finish(ProgramEnding::Exited);
}

void ProgramRun::commandFinished() {
    QProcess* done = process_;
    // Cleared before anything else, because runNextLine below may put the next command's process
    // here.
    process_ = nullptr;
    outputPoll_.stop();
    if (output_) {
        // Picks up what arrived after the last poll. This must come before the next launch, which
        // replaces the pipe.
        takeOutput(output_->readRest());
        output_.reset();
    } else {
        takeOutput(done->readAllStandardOutput());
    }
    readErrors(done);
    // Each command overwrites the status, which leaves that of the last one.
    outcome_.exitStatus = done->exitCode();
    const bool crashed = done->exitStatus() == QProcess::CrashExit;
    const QString crashText = QStringLiteral("%1 ended abnormally").arg(done->program());
    done->deleteLater();  // this runs inside its own signal
    if (crashed)
        return finish(ProgramEnding::Crashed, crashText);
    if (batch_)
        return runNextLine();
    finish(ProgramEnding::Exited);
}

void ProgramRun::finish(ProgramEnding ending, const QString& errorText) {
    outcome_.ending = ending;
    outcome_.errorText = errorText;
    if (!errorText.isEmpty() && console_)
        console_->appendOutput(errorText + u'\n');
    if (console_)
        console_->close();
    // Emitted last, when the outcome is complete, so a listener can read it straight away.
    emit ended();
}

void ProgramRun::takeOutput(const QByteArray& data) {
    if (data.isEmpty())
        return;
    // The decoder keeps its state between calls, so a character split over two reads is still
    // shown whole.
    if (console_)
        console_->appendOutput(outDecoder_(data));
    // Only complete lines are taken out. After "ab\r\ncd" the line "ab" is stored and "cd" waits;
    // a following "e\n" then completes "cde". Cutting at the byte '\n' cannot split a UTF-8
    // character.
    outputPartial_ += data;
    qsizetype start = 0;
    for (qsizetype eol; (eol = outputPartial_.indexOf('\n', start)) >= 0; start = eol + 1) {
        QByteArray line = outputPartial_.mid(start, eol - start);
        if (line.endsWith('\r'))
            line.chop(1);
        outcome_.outputLines << QString::fromUtf8(line);
    }
    outputPartial_.remove(0, start);
}

void ProgramRun::readErrors(QProcess* from) {
    const QByteArray data = from->readAllStandardError();
    if (data.isEmpty())
        return;
    errorTail_ += data;
    if (errorTail_.size() > kErrorTailBytes)
        errorTail_ = errorTail_.right(kErrorTailBytes);
    if (console_)
        console_->appendOutput(errDecoder_(data));
}

bool ProgramRun::waitForEnd(int msecs) {
    if (!running())
        return true;
    // In slices, so that the output pipe is read meanwhile and the program never waits on it.
    QElapsedTimer waited;
    waited.start();
    // process_ is looked up anew on each pass: waitForFinished can run commandFinished, which may
    // already have started the next batch line.
    while (process_ && running()) {
        if (output_)
            takeOutput(output_->readAvailable());
        const qint64 left = msecs - waited.elapsed();
        if (left <= 0)
            break;
        // With 25 ms allowed, the waits are at most 10, 10 and about 5 ms, with a read of the pipe
        // before each.
        process_->waitForFinished(int(std::min<qint64>(left, kOutputPollMs)));
    }
    return !running();
}

// Works on a copy, so it can be called during the run: an unfinished last line is included without
// being taken from outputPartial_.
ProgramOutcome ProgramRun::outcome() const {
    ProgramOutcome out = outcome_;
    if (!outputPartial_.isEmpty())
        out.outputLines << QString::fromUtf8(outputPartial_);
    const QString tail = QString::fromUtf8(errorTail_);
    QStringList lines;
    for (QStringView line : QStringView(tail).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    // With 14 lines the first 4 are skipped; with 10 or fewer the start is held at 0.
    out.errorLines = lines.mid(qMax<qsizetype>(0, lines.size() - kErrorTailLines));
    return out;
}

}  // namespace brimlet::platform
