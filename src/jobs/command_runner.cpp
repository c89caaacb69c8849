#include "jobs/command_runner.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/program_starter.h"
#include "platform/screen_pointer.h"

namespace brimlet::jobs {

namespace {

// How often the markers move while the program runs: as often as the wait for the program
// used to look at it, and rare enough that the wait costs next to nothing.
constexpr int kMarkerStepMs = 10;

const QString kBatchName = QStringLiteral("brimrun.bat");

DosJobEnd endOf(const platform::ProgramOutcome& outcome) {
    DosJobEnd end;
    end.errorLines = outcome.errorLines;
    end.outputLines = outcome.outputLines;
    end.exitStatus = outcome.exitStatus;
    switch (outcome.ending) {
        case platform::ProgramEnding::Exited:
        case platform::ProgramEnding::Running:  // not reached: the wait outlasts the program
            end.how = DosJobEnd::How::Exited;
            end.errorText = outcome.errorLines.join(u'\n');
            break;
        case platform::ProgramEnding::Crashed:
            end.how = DosJobEnd::How::Crashed;
            end.errorText = outcome.errorText;
            break;
        case platform::ProgramEnding::FailedToStart:
            end.how = DosJobEnd::How::NotStarted;
            end.errorText = outcome.errorText;
            break;
    }
    return end;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void reportWriteError(QWidget* parent, const QString& description) {
    platform::SetScreenPointer(platform::kPointerNormal);
    helpers::ShowStop(parent, helpers::texts::ErrorOccurred(description));
}

}  // namespace

CommandRun::CommandRun(platform::ProgramStarter& programs, QObject* parent)
    : QObject(parent), programs_(programs) {
    markers_.setInterval(kMarkerStepMs);
    connect(&markers_, &QTimer::timeout, this, &CommandRun::stepMarkers);
}

void CommandRun::stepMarkers() {
    // Looked up afresh each time: the window may have gone meanwhile.
    if (ProgressDisplay* window = progress_ ? progress_() : nullptr)
        window->stepMarkers();
}

CommandRun::~CommandRun() {
    // A program still running is left to the starter, which ends it with the application
    // at the latest.
    if (release_)
        programs_.release(handle_);
}

void CommandRun::start(ProgressLookup progress, const QString& commandLine, int show,
                       QWidget* owner) {
    if (running_)
        return;
    progress_ = std::move(progress);
    end_ = DosJobEnd();
    running_ = true;
    const platform::ExecStart start = programs_.start(commandLine, show, owner);
    handle_ = start.handle;
    if (start.handle < 32) {
        end_.errorText = start.error;
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                emit finished();
            },
            Qt::QueuedConnection);
        return;
    }
    release_ = true;
    // Either way the job goes on from the event loop.
    if (programs_.notifyEnd(handle_, this, [this] { programEnded(); })) {
        markers_.start();
    } else {
        QMetaObject::invokeMethod(this, &CommandRun::programEnded, Qt::QueuedConnection);
    }
}

void CommandRun::programEnded() {
    // The pass that sees the end moves the markers once more, as every pass of the wait did.
    if (markers_.isActive()) {
        markers_.stop();
        stepMarkers();
    }
    end_ = endOf(programs_.outcome(handle_));
    programs_.release(handle_);
    release_ = false;
    running_ = false;
    emit finished();
}

std::optional<QString> WriteBatchFile(const QString& directory, const QString& commandLine,
                                      QWidget* parent) {
    const QString path = helpers::AddBackslash(directory) + kBatchName;
    const QString native = platform::DosDrives::instance().toNative(path);
    if (native.isEmpty()) {
        reportWriteError(parent, systemText(ENODEV));
        return std::nullopt;
    }
    if (QFile::exists(native))
        QFile::remove(native);  // if that fails, opening below empties it or fails

    QFile file(native);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reportWriteError(parent, file.errorString());
        return std::nullopt;
    }
    const QByteArray line = commandLine.toUtf8() + "\r\n";
    const bool written = file.write(line) == line.size() && file.flush();
    const QString description = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A short write (a full disk) must not leave a batch file that runs half a command.
        QFile::remove(native);
        reportWriteError(parent, description);
        return std::nullopt;
    }
    return path;
}

}  // namespace brimlet::jobs
