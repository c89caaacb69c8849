#include "gui/win_exec.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "platform/batch_interpreter.h"
#include "platform/command_line.h"
#include "platform/program_resolution.h"

namespace brimlet::platform {

namespace {

constexpr int kFirstHandle = 32;
constexpr qint64 kMaxBatchBytes = 1 << 20;

// The started programs of this process. A child of the application object, so running
// programs never outlive it.
class ModuleTable : public QObject {
public:
    using QObject::QObject;

    static ModuleTable* instance() {
        static QPointer<ModuleTable> table;
        if (!table)
            table = new ModuleTable(QCoreApplication::instance());
        return table;
    }

    // Takes the run as a child.
    int add(ProgramRun* run) {
        run->setParent(this);
        const int handle = next_;
        next_ = next_ == std::numeric_limits<int>::max() ? kFirstHandle : next_ + 1;
        runs_[handle] = run;
        return handle;
    }

    ProgramRun* find(int handle) const {
        auto it = runs_.find(handle);
        return it == runs_.end() ? nullptr : it->second.data();
    }

    void release(int handle) {
        auto it = runs_.find(handle);
        if (it == runs_.end())
            return;
        QPointer<ProgramRun> run = it->second;
        runs_.erase(it);
        if (!run)
            return;
        if (!run->running()) {
            // Freed now, with its process and its output: a job that starts the next run
            // at once must not carry this one until it gets back to the event loop. The
            // callers release a run after its ended() has been delivered, not inside it.
            delete run.data();
        } else {
            connect(run, &ProgramRun::ended, run, &QObject::deleteLater);
        }
    }

private:
    int next_ = kFirstHandle;
    std::map<int, QPointer<ProgramRun>> runs_;
};

}  // namespace

ExecStart StartProgram(const QString& commandLine, int show, QWidget* owner) {
    // The callers check their paths before they build a line; this is the last defence.
    if (const std::optional<QString> fault = CommandLineFault(commandLine))
        return {kExecFileNotFound, QStringLiteral("The command line %1 cannot be run: %2")
                                       .arg(ShowLineBreaks(commandLine), *fault)};
    const QStringList arguments = SplitCommandLine(commandLine);
    if (arguments.isEmpty())
        return {kExecFileNotFound, QStringLiteral("No program named")};
    const ResolvedProgram program = ResolveProgram(arguments.first());
    if (program.kind == ResolvedProgram::Kind::Refused)
        return {program.error, program.errorText};

    ModuleTable* table = ModuleTable::instance();
    auto run = std::make_unique<ProgramRun>(commandLine, show == kShowNormal, owner);
    if (program.kind == ResolvedProgram::Kind::Batch) {
        QFile file(program.nativePath);
        if (!file.open(QIODevice::ReadOnly))
            return {
                kExecAccessDenied,
                QStringLiteral("Cannot read %1: %2").arg(arguments.first(), file.errorString())};
        if (file.size() > kMaxBatchBytes)
            return {kExecBadFormat, QStringLiteral("Not a batch file: %1").arg(arguments.first())};
        std::vector<BatchLine> lines = ParseBatchText(file.readAll());
        // A line that holds a carriage return or a NUL is not what the program writes: such
        // a batch file runs no line at all, not even the ones before it.
        for (const BatchLine& line : lines) {
            if (line.unusable)
                return {kExecBadFormat, QStringLiteral("Line %1 of %2: %3")
                                            .arg(line.number)
                                            .arg(arguments.first(), line.error)};
        }
        ProgramRun* started = run.get();
        const int handle = table->add(run.release());
        started->startBatch(std::move(lines));
        return {handle, QString()};
    }
    QString error;
    if (!run->startProgram(program.nativePath, arguments.mid(1), error))
        return {kExecBadFormat, error};
    return {table->add(run.release()), QString()};
}

int WinExec(const QString& commandLine, int show, QWidget* owner) {
    return StartProgram(commandLine, show, owner).handle;
}

int GetModuleUsage(int handle) {
    ProgramRun* run = ModuleTable::instance()->find(handle);
    return run && run->running() ? 1 : 0;
}

bool WaitForModule(int handle, int msecs) {
    ProgramRun* run = ModuleTable::instance()->find(handle);
    return !run || run->waitForEnd(msecs);
}

ProgramOutcome ModuleOutcome(int handle) {
    ProgramRun* run = ModuleTable::instance()->find(handle);
    if (!run) {
        ProgramOutcome ended;
        ended.ending = ProgramEnding::Exited;
        return ended;
    }
    return run->outcome();
}

ProgramRun* ModuleRun(int handle) {
    return ModuleTable::instance()->find(handle);
}

void ReleaseModule(int handle) {
    ModuleTable::instance()->release(handle);
}

namespace {

class WinExecPrograms : public ProgramStarter {
public:
    ExecStart start(const QString& commandLine, int show, QWidget* owner) override {
        return StartProgram(commandLine, show, owner);
    }
    bool notifyEnd(int handle, QObject* context, std::function<void()> ended) override {
        ProgramRun* run = ModuleRun(handle);
        if (!run || !run->running())
            return false;
        // Queued: the caller goes on from the event loop, not from inside the process's
        // signal.
        QObject::connect(
            run, &ProgramRun::ended, context, std::move(ended),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return true;
    }
    ProgramOutcome outcome(int handle) override { return ModuleOutcome(handle); }
    void release(int handle) override { ReleaseModule(handle); }
};

}  // namespace

ProgramStarter& WinExecStarter() {
    // Stateless: one for the process, shared by every job.
    static WinExecPrograms programs;
    return programs;
}

}  // namespace brimlet::platform
