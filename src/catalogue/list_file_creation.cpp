#include "catalogue/list_file_creation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "catalogue/command_runner.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/listing_converter.h"
#include "platform/atomic_file.h"
#include "platform/command_line.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/message_seam.h"
#include "platform/screen_pointer.h"
#include "ui/hint_line.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace brimlet::catalogue {

namespace {

constexpr int kYieldMs = 5;  // the longest stretch of conversion between two looks at events

// A path as the batch file must hold it: quoted by the Windows rules when it holds a blank
// or a double quote, and also when it holds a '>', which the batch interpreter would
// otherwise take for a redirection.
QString batchArgument(const QString& path) {
    QString quoted = platform::QuoteArgument(path);
    if (quoted == path && path.contains(u'>'))
        quoted = u'"' + path + u'"';
    return quoted;
}

QString nativeOf(const QString& dos) {
    return platform::DosDrives::instance().toNative(dos);
}

void removeFile(const QString& dos) {
    const QString native = nativeOf(dos);
    if (!native.isEmpty() && QFile::exists(native))
        QFile::remove(native);
}

void stopBox(QWidget* parent, const QString& text) {
    platform::ShowMessage(parent, {helpers::MessageTitle(), text, platform::MessageIcon::Stop,
                                   platform::MessageButtons::Ok});
}

}  // namespace

ListingNames DeriveListingNames(const QString& cabinetDirectory, const QString& cabinetFile,
                                const QString& listDirectory, bool chained, bool temporary) {
    ListingNames names;
    const QString cabinetDir = helpers::AddBackslash(cabinetDirectory);
    names.cabinetPath = cabinetDir + cabinetFile;
    names.rawListing = helpers::AddBackslash(listDirectory) + helpers::FileBaseName(cabinetFile) + ".CAL";
    const char* extension = temporary ? "ctf" : chained ? "caf" : "ccf";
    names.listFile = names.rawListing.chopped(3) + extension;
    names.temporary = temporary;
    names.commandLine = batchArgument(platform::UpperCase(cabinetDir + "Extract")) + u' ' +
                        (chained ? "/A " : "") + "/D " +
                        batchArgument(platform::UpperCase(names.cabinetPath)) + " > " +
                        batchArgument(platform::UpperCase(names.rawListing));
    return names;
}

ListFileCreator::ListFileCreator(ui::MainWindow& window, ListFileReader& reader)
    : QObject(&window), w_(window), reader_(reader) {}

bool ListFileCreator::ConfirmAndRead() {
    const platform::MessageAnswer answer = platform::ShowMessage(
        &w_, {helpers::MessageTitle(), QStringLiteral("Start Reading Directory Now?"),
              platform::MessageIcon::Question, platform::MessageButtons::OkCancel});
    if (answer != platform::MessageAnswer::Ok)
        return false;
    w_.bt_readdir->click();
    return true;
}

void ListFileCreator::CreateListFile() {
    const QString& crLf = helpers::Process().CrLf;
    ui::ShowHint(w_, QStringLiteral("Creating CAB List File..."));

    const QString cabinetDir = w_.cabDir->path();
    if (!helpers::DirectoryExists(cabinetDir) ||
        !platform::DosDrives::instance().setCurrentDirectory(cabinetDir)) {
        stopBox(&w_, "CAB File Drive/Path" + crLf + platform::UpperCase(cabinetDir) + crLf +
                         "is Invalid !" + crLf + crLf + "Maybe inserting Disk or CD might help...");
        return;
    }
    const QString listDir = w_.listDir->path();
    if (!helpers::DirectoryExists(listDir)) {
        stopBox(&w_, "Destination Directory for List File" + crLf + platform::UpperCase(listDir) +
                         crLf + "is Invalid !" + crLf + crLf +
                         "Did you Remove that Directory or is it on Disk or CD ?");
        return;
    }
    // Without a chosen cabinet the tool would be asked to list the folder itself.
    const QString cabinetFile = w_.fileChooser->fileName();
    if (cabinetFile.isEmpty()) {
        stopBox(&w_, "No CAB File selected !" + crLf + crLf +
                         "Please choose a Cabinet File in the file list first.");
        return;
    }

    w_.setEnabled(false);
    platform::SetScreenPointer(platform::kPointerHourglass);
    auto endJob = [this] {
        platform::SetScreenPointer(platform::kPointerNormal);
        if (w_.ProgressWindowLoaded())
            w_.UnloadProgressWindow();
        w_.setEnabled(true);
        w_.show();
        w_.repaint();
    };

    const bool chained = w_.chainedCheck->isChecked();
    const ListingNames names = DeriveListingNames(cabinetDir, cabinetFile, listDir, chained,
                                                  w_.temporaryCheck->isChecked());

    const std::optional<QString> batch = WriteBatchFile(listDir, names.commandLine, &w_);
    if (!batch) {
        endJob();
        return;
    }
    removeFile(names.rawListing);

    QPointer<ui::ProgressWindow> progress = &w_.LoadProgressWindow();
    JobState job;
    PrepareProgressWindow(*progress, job,
                          "Reading Directory of " + platform::UpperCase(names.cabinetPath) +
                              (chained ? " and Chained" : ""),
                          listDir);
    const DosJobEnd end = RunDosJob(*progress, job, platform::QuoteArgument(*batch),
                                    w_.listingConsoleCheck->isChecked() ? 1 : 0);
    removeFile(*batch);
    QCoreApplication::processEvents();

    // Abort during the tool's run: the tool has finished; its listing stays where it is and
    // nothing else is written.
    if (progress && progress->abortMark() == "X") {
        endJob();
        return;
    }

    QString failure;
    if (!end.succeeded()) {
        if (end.how == DosJobEnd::How::Exited) {
            failure = end.errorLines.join(crLf);
            if (failure.isEmpty())
                failure = "The cabinet tool ended with exit status " +
                          QString::number(end.exitStatus) + ".";
        } else {
            failure = QString(end.errorText).replace(u'\n', crLf);
        }
    } else if (!QFileInfo(nativeOf(names.rawListing)).isFile()) {
        failure =
            "The cabinet tool wrote no listing into" + crLf + platform::UpperCase(names.rawListing);
    }
    if (!failure.isEmpty()) {
        removeFile(names.rawListing);
        platform::SetScreenPointer(platform::kPointerNormal);
        w_.UnloadProgressWindow();
        reportListingFailure(names, failure);
        endJob();
        return;
    }

    convert(names, job);
    endJob();
}

void ListFileCreator::convert(const ListingNames& names, JobState& job) {
    const QString& crLf = helpers::Process().CrLf;

    QFile raw(nativeOf(names.rawListing));
    if (!raw.open(QIODevice::ReadOnly)) {
        const QString why = raw.errorString();
        removeFile(names.rawListing);
        reportFileProblem("The Directory Listing", names.rawListing,
                          "cannot be read:" + crLf + why);
        return;
    }
    const QByteArray listing = raw.readAll();
    raw.close();

    // The markers go on from the wait, one step per ten lines, moved when the events get
    // their turn (a look at the events per line would cost more than the line).
    QPointer<ui::ProgressWindow> progress =
        w_.ProgressWindowLoaded() ? &w_.LoadProgressWindow() : nullptr;
    QElapsedTimer sinceYield;
    sinceYield.start();
    qint64 lastStep = 0;
    auto keepGoing = [&](qint64 line) {
        if ((line & 255) != 0 || sinceYield.elapsed() < kYieldMs)
            return true;
        QCoreApplication::processEvents();
        sinceYield.restart();
        if (!progress)
            return true;
        if (progress->abortMark() == "X")
            return false;
        if (line / 10 != lastStep) {
            StepProgressMarkers(*progress, job);
            lastStep = line / 10;
        }
        return true;
    };
    ConvertedListing converted = ConvertListing(listing, names.cabinetPath, keepGoing);
    // Abort asked for while the last lines were converted still counts: the list file then
    // keeps the count 00000, as one stopped halfway does.
    QCoreApplication::processEvents();
    const bool aborted = !converted.complete || (progress && progress->abortMark() == "X");
    QByteArray& bytes = converted.listFile;
    if (aborted)
        bytes.replace(0, kEntryCountDigits, QByteArray(kEntryCountDigits, '0'));

    // Written beside the old list file and renamed over it once complete, so a failed write
    // leaves the old list as it was.
    QString why;
    const bool written = platform::ReplaceFileAtomically(nativeOf(names.listFile), bytes, &why);
    removeFile(names.rawListing);
    if (!written) {
        reportFileProblem("The List File", names.listFile, "cannot be created:" + crLf + why);
        return;
    }

    if (!aborted)
        reader_.ReadListFile(names.listFile, true);
    if (names.temporary)
        removeFile(names.listFile);
}

void ListFileCreator::reportListingFailure(const ListingNames& names, const QString& errorText) {
    const QString& crLf = helpers::Process().CrLf;
    stopBox(&w_, "Reading Directory of" + crLf + platform::UpperCase(names.cabinetPath) + crLf +
                     "failed:" + crLf + crLf + errorText);
}

void ListFileCreator::reportFileProblem(const QString& what, const QString& path,
                                        const QString& why) {
    platform::SetScreenPointer(platform::kPointerNormal);
    w_.UnloadProgressWindow();
    const QString& crLf = helpers::Process().CrLf;
    stopBox(&w_, what + crLf + platform::UpperCase(path) + crLf + why);
}

}  // namespace brimlet::catalogue
