#include "catalogue/list_file_creation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "catalogue/command_line_check.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/listing_converter.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/command_runner.h"
#include "platform/atomic_file.h"
#include "platform/command_line.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/screen_pointer.h"

namespace brimlet::catalogue {

namespace {

constexpr int kSliceMs = 5;  // the longest stretch of conversion between two turns of the events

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

}  // namespace

ListingNames DeriveListingNames(const QString& cabinetDirectory, const QString& cabinetFile,
                                const QString& listDirectory, bool chained, bool temporary) {
    ListingNames names;
    const QString cabinetDir = helpers::AddBackslash(cabinetDirectory);
    names.cabinetPath = cabinetDir + cabinetFile;
    names.rawListing =
        helpers::AddBackslash(listDirectory) + helpers::FileBaseName(cabinetFile) + ".CAL";
    const char* extension = temporary ? "ctf" : chained ? "caf" : "ccf";
    names.listFile = names.rawListing.chopped(3) + extension;
    names.temporary = temporary;
    // The cabinet and the list-file folder in their case on disk (upper case could name
    // another folder); the raw listing's own name in upper case.
    const QString rawListing = helpers::AddBackslash(helpers::DiskCase(listDirectory)) +
                               platform::UpperCase(helpers::FileBaseName(cabinetFile) + ".CAL");
    names.commandLine = batchArgument(platform::UpperCase(cabinetDir + "Extract")) + u' ' +
                        (chained ? "/A " : "") + "/D " +
                        batchArgument(helpers::DiskCase(names.cabinetPath)) + " > " +
                        batchArgument(rawListing);
    return names;
}

ListFileCreator::ListFileCreator(jobs::JobControl& jobs, jobs::JobWindow& window,
                                 ListFileReader& reader, RequestSource request, QObject* parent)
    : QObject(parent),
      jobs_(jobs),
      window_(window),
      reader_(reader),
      readerAlive_(&reader),
      request_(std::move(request)),
      run_(new jobs::CommandRun(window.programStarter(), this)) {
    connect(run_, &jobs::CommandRun::finished, this, &ListFileCreator::listingEnded);
    connect(&reader_, &ListFileReader::finished, this, &ListFileCreator::readEnded);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &ListFileCreator::conversionSlice);
}

ListFileCreator::~ListFileCreator() {
    if (!job_)
        return;
    // The reader may have gone first; a read it still runs must not outlive this job.
    if (reading_ && readerAlive_)
        readerAlive_->AbandonRead();
    job_->abandon();
}

void ListFileCreator::endJob() {
    job_.reset();
    emit finished();
}

void ListFileCreator::CreateListFile() {
    if (jobs_.running())
        return;
    const ListingRequest request = request_();
    window_.showHint(QStringLiteral("Creating CAB List File..."));
    QWidget* parent = window_.jobParent();

    if (!helpers::DirectoryExists(request.cabinetDirectory) ||
        !platform::DosDrives::instance().setCurrentDirectory(request.cabinetDirectory)) {
        helpers::ShowStop(parent, helpers::texts::InvalidCabinetFolder(request.cabinetDirectory));
        return;
    }
    if (!helpers::DirectoryExists(request.listDirectory)) {
        helpers::ShowStop(parent, helpers::texts::InvalidListFileFolder(request.listDirectory));
        return;
    }
    // Without a chosen cabinet the tool would be asked to list the folder itself.
    if (request.cabinetFile.isEmpty()) {
        helpers::ShowStop(parent, helpers::texts::NoCabinetChosen());
        return;
    }

    // Nothing is written or run for a path that a line break or a NUL would cut.
    const QString path = QStringLiteral("The path");
    if (!CheckCommandLineParts(
            {{path, helpers::AddBackslash(request.cabinetDirectory) + request.cabinetFile},
             {path, request.listDirectory}},
            parent)) {
        return;
    }

    job_.emplace(jobs_, window_, jobs::JobScope::Kind::Job);
    if (!job_->started()) {
        job_.reset();
        return;
    }
    if (!run(request))
        endJob();
}

bool ListFileCreator::run(const ListingRequest& request) {
    names_ = DeriveListingNames(request.cabinetDirectory, request.cabinetFile,
                                request.listDirectory, request.chained, request.temporary);

    const std::optional<QString> batch =
        jobs::WriteBatchFile(request.listDirectory, names_.commandLine, window_.jobParent());
    if (!batch)
        return false;
    batch_ = *batch;
    removeFile(names_.rawListing);

    job_->loadProgress().prepare("Reading Directory of " + platform::UpperCase(names_.cabinetPath) +
                                     (request.chained ? " and Chained" : ""),
                                 request.listDirectory);
    run_->start(job_->progressLookup(), platform::QuoteArgument(batch_),
                request.showConsole ? 1 : 0, window_.jobParent());
    return true;
}

void ListFileCreator::listingEnded() {
    if (!job_)
        return;
    auto ended = qScopeGuard([this] { endJob(); });
    jobs::JobScope& job = *job_;
    const ListingNames& names = names_;
    const jobs::DosJobEnd& end = run_->end();
    const QString& crLf = helpers::Process().CrLf;
    removeFile(batch_);

    // Abort during the tool's run: the tool has finished; its listing stays where it is and
    // nothing else is written. When the program is closing, the listing goes too.
    if (job.aborted()) {
        if (job.closing())
            removeFile(names.rawListing);
        return;
    }

    QString failure;
    if (!end.succeeded()) {
        if (end.how == jobs::DosJobEnd::How::Exited) {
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
        window_.unloadProgress();
        helpers::ShowStop(window_.jobParent(),
                          helpers::texts::ListingFailed(names.cabinetPath, failure));
        return;
    }

    ended.dismiss();  // the conversion goes on in slices and ends the job
    startConversion();
}

void ListFileCreator::startConversion() {
    QFile raw(nativeOf(names_.rawListing));
    if (!raw.open(QIODevice::ReadOnly)) {
        const QString why = raw.errorString();
        removeFile(names_.rawListing);
        reportFileProblem("The Directory Listing", names_.rawListing,
                          "cannot be read:" + helpers::Process().CrLf + why);
        return endJob();
    }
    rawListing_ = raw.readAll();
    raw.close();
    conversion_.emplace(rawListing_, names_.cabinetPath);
    linesConverted_ = 0;
    lastStep_ = 0;
    conversionDone_ = false;
    slices_.start();
}

// One slice of the conversion, about 5 ms of work between two turns of the event loop. The
// markers go on from the wait, one step per ten lines, moved at the start of a slice (a
// look at the clock per line would cost more than the line).
void ListFileCreator::conversionSlice() {
    if (!job_ || !conversion_)
        return slices_.stop();
    // Abort asked for while the last lines were converted still counts: the list file then
    // keeps the count 00000, as one stopped halfway does.
    const bool aborted = job_->aborted();
    if (aborted || conversionDone_) {
        slices_.stop();
        return conversionEnded(!aborted);
    }
    if (jobs::ProgressDisplay* progress = job_->progress();
        progress && linesConverted_ / 10 != lastStep_) {
        progress->stepMarkers();
        lastStep_ = linesConverted_ / 10;
    }
    QElapsedTimer slice;
    slice.start();
    while (conversion_->convertLine()) {
        ++linesConverted_;
        if ((linesConverted_ & 255) == 0 && slice.elapsed() >= kSliceMs)
            return;
    }
    conversionDone_ = true;  // written in the next slice, once the events have had their turn
}

void ListFileCreator::conversionEnded(bool complete) {
    auto ended = qScopeGuard([this] { endJob(); });
    const QString& crLf = helpers::Process().CrLf;
    const ListingNames& names = names_;
    ConvertedListing converted = conversion_->finish(complete);
    conversion_.reset();
    rawListing_ = QByteArray();
    QByteArray& bytes = converted.listFile;

    // Written beside the old list file and renamed over it once complete, so a failed write
    // leaves the old list as it was.
    QString why;
    const bool written = platform::ReplaceFileAtomically(nativeOf(names.listFile), bytes, &why);
    removeFile(names.rawListing);
    if (!written) {
        reportFileProblem("The List File", names.listFile, "cannot be created:" + crLf + why);
        return;
    }

    // The catalogue is loaded from the bytes just written: the list file is not read back.
    // The read goes on in slices of its own, and its end ends the job.
    if (complete) {
        reader_.ReadListFile(*job_, names.listFile, std::move(bytes), true);
        if (reader_.running()) {
            reading_ = true;
            ended.dismiss();
        }
    }
    if (names.temporary)
        removeFile(names.listFile);
}

void ListFileCreator::readEnded() {
    if (!reading_)
        return;  // a read of its own, not this job's
    reading_ = false;
    endJob();
}

void ListFileCreator::reportFileProblem(const QString& what, const QString& path,
                                        const QString& why) {
    platform::SetScreenPointer(platform::kPointerNormal);
    window_.unloadProgress();
    helpers::ShowStop(window_.jobParent(), helpers::texts::FileProblem(what, path, why));
}

}  // namespace brimlet::catalogue
