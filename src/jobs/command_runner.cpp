#include "jobs/command_runner.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/message_seam.h"
#include "platform/screen_pointer.h"
#include "platform/win_exec.h"

namespace brimlet::jobs {

namespace {

// How long one pass of the wait blocks on the program before the windows get their turn:
// short enough that Abort and repaints are handled at once, long enough that the wait
// sleeps instead of spinning.
constexpr int kWaitSliceMs = 10;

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

DosJobEnd RunDosJob(const ProgressLookup& progress, JobState& job, const QString& commandLine,
                    int show, QWidget* owner) {
    const platform::ExecStart start = platform::StartProgram(commandLine, show, owner);
    job.instanceHandle = start.handle;

    while (platform::GetModuleUsage(job.instanceHandle) > 0) {
        platform::WaitForModule(job.instanceHandle, kWaitSliceMs);
        QCoreApplication::processEvents();  // a press of Abort is handled here
        // Whatever happened in the events, the window is looked up afresh.
        if (ProgressDisplay* window = progress ? progress() : nullptr)
            window->stepMarkers();
    }

    if (start.handle < 32) {
        DosJobEnd end;
        end.errorText = start.error;
        return end;
    }
    DosJobEnd end = endOf(platform::ModuleOutcome(job.instanceHandle));
    platform::ReleaseModule(job.instanceHandle);
    return end;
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
