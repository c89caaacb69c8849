#include "catalogue/list_file_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/list_file_text.h"
#include "common/ascii.h"
#include "gui/screen_pointer.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"

namespace brimlet::catalogue {

namespace {

constexpr int kYieldMs = 5;  // the longest stretch of work between two looks at the events

void replaceRows(CatalogueModel& model, CatalogueRows rows) {
    model.beginBulkChange();
    model.rows() = std::move(rows);
    model.endBulkChange();
}

}  // namespace

bool ParseListFileBody(QByteArrayView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing) {
    QElapsedTimer sinceYield;
    sinceYield.start();
    qint64 line = 0;
    LineSplitter lines(text, start);
    QByteArrayView current;
    QByteArray upper;
    for (;;) {
        // Looking at the clock on every line would cost more than the line itself.
        if ((line & 255) == 0 && sinceYield.elapsed() >= kYieldMs) {
            if (!keepGoing(line))
                return false;
            sinceYield.restart();
        }
        if (!lines.next(current))
            break;
        ++line;
        if (IsCabinetLine(current)) {
            // Upper case for ASCII letters only, so that every other character stays as it is.
            upper = current.sliced(8).toByteArray();
            for (char& c : upper)
                c = common::asciiUpper(c);
            cabinets.appendUtf8(upper, cabinets.size());
            continue;
        }
        const char* tab =
            static_cast<const char*>(std::memchr(current.data(), '\t', size_t(current.size())));
        if (!tab)
            continue;  // neither kind of line
        const qsizetype nameLength = tab - current.data();
        files.appendUtf8(current.first(nameLength),
                         qint32(LeadingNumber(current.sliced(nameLength + 1))));
    }
    return keepGoing(line);
}

bool ParseListFileBody(QStringView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing) {
    const QByteArray utf8 = text.mid(std::min(std::max<qsizetype>(start, 0), text.size())).toUtf8();
    return ParseListFileBody(QByteArrayView(utf8), 0, files, cabinets, keepGoing);
}

ListFileReader::ListFileReader(jobs::JobControl& jobs, jobs::JobWindow& window,
                               CatalogueWindow& catalogue, QObject* parent)
    : QObject(parent), jobs_(jobs), window_(window), catalogue_(catalogue) {}

// The catalogue as it was before a read, put back when the read runs out of memory.
struct ListFileReader::Previous {
    QString cabinetPath;
    CatalogueRows files;
    CatalogueRows cabinets;
    bool taken = false;   // the rows are here, the lists empty
    bool hidden = false;  // the file list is hidden for the read
};

void ListFileReader::clearCatalogue() {
    replaceRows(catalogue_.fileCatalogue(), CatalogueRows());
    replaceRows(catalogue_.cabinetCatalogue(), CatalogueRows());
}

void ListFileReader::ReadListFile(const QString& path, bool showProgress) {
    jobs::JobScope job(jobs_, window_, jobs::JobScope::Kind::Read);
    if (job.started())
        ReadListFile(job, path, showProgress);
}

void ListFileReader::ReadListFile(jobs::JobScope& job, const QString& path, bool showProgress) {
    const QString native = platform::DosDrives::instance().toNative(path);
    QFile file(native);
    if (native.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reportUnreadable(path, "cannot be read:" + helpers::Process().CrLf + file.errorString());
        return;
    }
    // A first pass through a small buffer counts the lines and finds a line too long for a
    // list file before anything of the file's size is allocated.
    LineCensus census;
    std::vector<char> block(size_t(64) * 1024);
    while (!census.overlongLine()) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0) {
            reportUnreadable(path,
                             "cannot be read:" + helpers::Process().CrLf + file.errorString());
            return;
        }
        if (got == 0)
            break;
        census.feed(QByteArrayView(block.data(), got));
    }
    block = std::vector<char>();
    if (census.overlongLine()) {
        reportStop(helpers::texts::OverlongListFileLine(path, census.overlongLine(),
                                                        kLongestListFileLine));
        return;
    }
    load(
        job, path, census.lines(),
        [&file] {
            file.seek(0);
            return file.readAll();
        },
        showProgress);
}

void ListFileReader::ReadListFile(jobs::JobScope& job, const QString& path, QByteArray bytes,
                                  bool showProgress) {
    LineCensus census;
    census.feed(bytes);
    if (census.overlongLine()) {
        reportStop(helpers::texts::OverlongListFileLine(path, census.overlongLine(),
                                                        kLongestListFileLine));
        return;
    }
    load(
        job, path, census.lines(), [&bytes] { return std::move(bytes); }, showProgress);
}

void ListFileReader::reportStop(const QString& text) {
    window_.unloadProgress();
    platform::SetScreenPointer(platform::kPointerNormal);
    helpers::ShowStop(window_.jobParent(), text);
}

void ListFileReader::reportUnreadable(const QString& path, const QString& reason) {
    // Nothing to show: tell the user, and leave no half of an old catalogue behind.
    clearCatalogue();
    catalogue_.UpdateCatalogueCounts();
    reportStop(helpers::texts::FileProblem("The List File", path, reason));
}

void ListFileReader::load(jobs::JobScope& job, const QString& path, qint64 lines,
                          const std::function<QByteArray()>& bytes, bool showProgress) {
    Previous previous;
    previous.cabinetPath = CurrentCabinetPath;
    try {
        fill(job, path, lines, bytes, showProgress, previous);
    } catch (const std::bad_alloc&) {
        // The new rows are gone with the stack of fill(); the old ones go back.
        CurrentCabinetPath = previous.cabinetPath;
        if (previous.taken) {
            replaceRows(catalogue_.fileCatalogue(), std::move(previous.files));
            replaceRows(catalogue_.cabinetCatalogue(), std::move(previous.cabinets));
        }
        if (previous.hidden)
            catalogue_.setFileListShown(true);
        catalogue_.UpdateCatalogueCounts();
        reportStop(helpers::texts::NotEnoughMemory(std::max<qint64>(lines - 1, 0), path));
    }
}

void ListFileReader::fill(jobs::JobScope& job, const QString& path, qint64 lines,
                          const std::function<QByteArray()>& bytes, bool showProgress,
                          Previous& previous) {
    // The text as UTF-8 (its own bytes, when they are UTF-8 already), the names kept so.
    QByteArray text = ListFileTextAsUtf8(bytes());
    // A byte-order mark, as an editor may put before the header, is not part of it.
    LineSplitter split(text, text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    QByteArrayView headerBytes;
    split.next(headerBytes);
    const QString header = QString::fromUtf8(headerBytes);
    if (header.size() < 7 || header[5] != u' ' || !header[0].isDigit()) {
        reportUnreadable(path, "is not a list file (it has no header line).");
        return;
    }
    const qsizetype bodyStart = split.position();

    // The rows' room is taken first, so that a file too large for the memory left changes
    // nothing. The header's count is not to be trusted (it keeps five digits): the lines
    // are counted.
    CatalogueRows files;
    CatalogueRows cabinets;
    files.reserve(lines, text.size() - bodyStart);

    const ListFileHeader parsed = ParseListFileHeader(header);
    CurrentCabinetPath = parsed.cabinetPath;
    followCabinetFolder();
    if (!showProgress && parsed.entryCount - 150 > 100)
        showProgress = true;
    if (showProgress)
        prepareProgress(job, path);

    // The lists are emptied for the read; their rows are kept aside until it has succeeded.
    catalogue_.setFileListShown(false);
    previous.hidden = true;
    takeCatalogue(previous);

    qint64 lastStep = 0;
    auto keepGoing = [&](qint64 line) {
        QCoreApplication::processEvents();
        if (job.aborted())
            return false;
        // The markers move by one step per ten lines, at most once per look at the events.
        jobs::ProgressDisplay* progress = showProgress ? job.progress() : nullptr;
        if (progress && line >= 0 && line / 10 != lastStep) {
            progress->stepMarkers();
            lastStep = line / 10;
        }
        return true;
    };
    bool complete = ParseListFileBody(QByteArrayView(text), bodyStart, files, cabinets, keepGoing);
    text = QByteArray();  // the rows hold the names now
    // The sort looks at the events as the reading does, so that Abort and a close request
    // are heard while it runs.
    if (complete)
        complete = files.sortByName([&] { return keepGoing(-1); });

    if (complete)
        replaceRows(catalogue_.fileCatalogue(), std::move(files));
    catalogue_.setFileListShown(true);
    previous.hidden = false;
    if (complete) {
        catalogue_.setCabinetListPainting(false);
        replaceRows(catalogue_.cabinetCatalogue(), std::move(cabinets));
        catalogue_.setCabinetListPainting(true);
    }
    catalogue_.UpdateCatalogueCounts();
    window_.unloadProgress();
}

void ListFileReader::followCabinetFolder() {
    const QScopedValueRollback suppressed(SuppressChooserChange, true);
    const QString cabinetDir = helpers::ParentDirectory(CurrentCabinetPath);
    if (helpers::DirectoryExists(helpers::AddBackslash(cabinetDir)))
        catalogue_.showCabinetFolder(cabinetDir.endsWith(':') ? cabinetDir + '\\' : cabinetDir);
}

void ListFileReader::prepareProgress(jobs::JobScope& job, const QString& path) {
    jobs::ProgressDisplay& progress = job.loadProgress();
    const QString ending = platform::UpperCase(path.right(3));
    QString status = progress.status();
    if (ending == "CCF")
        status = "Reading List File " + platform::UpperCase(path);
    if (ending == "CAF")
        status = "Reading List File " + platform::UpperCase(path) + " and chained";
    progress.prepare(status, std::nullopt);
}

void ListFileReader::takeCatalogue(Previous& previous) {
    CatalogueModel& files = catalogue_.fileCatalogue();
    CatalogueModel& cabinets = catalogue_.cabinetCatalogue();
    files.beginBulkChange();
    previous.files = std::move(files.rows());
    files.rows().clear();
    files.endBulkChange();
    cabinets.beginBulkChange();
    previous.cabinets = std::move(cabinets.rows());
    cabinets.rows().clear();
    cabinets.endBulkChange();
    previous.taken = true;
}

}  // namespace brimlet::catalogue
