#include "catalogue/list_file_reader.h"

#include <QFile>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/list_file_text.h"
#include "catalogue/name_sort.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/screen_pointer.h"

namespace brimlet::catalogue {

namespace {

constexpr int kSliceMs = 5;  // the longest stretch of work between two turns of the events

void replaceRows(CatalogueModel& model, CatalogueRows rows) {
    model.beginBulkChange();
    model.rows() = std::move(rows);
    model.endBulkChange();
}

}  // namespace

ListFileReader::ListFileReader(jobs::JobControl& jobs, jobs::JobWindow& window,
                               CatalogueWindow& catalogue, QObject* parent)
    : QObject(parent), jobs_(jobs), window_(window), catalogue_(catalogue) {
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &ListFileReader::slice);
}

// What a read changes before its end, put back when it runs out of memory.
struct ListFileReader::Previous {
    QString cabinetPath;
    bool hidden = false;  // the file list is hidden for the read
};

// A read under way. The parser and the sort look into the text and the rows, so they are
// declared after them and go first.
struct ListFileReader::Read {
    std::optional<jobs::JobScope> own;  // the job of a read started on its own
    jobs::JobScope* job = nullptr;
    QString path;
    qint64 lines = 0;
    bool showProgress = false;
    bool sliced = false;  // finished() is owed
    QByteArray text;
    // A file that is valid UTF-8 is parsed block by block from the file itself.
    std::unique_ptr<QFile> file;
    qint64 fileSize = 0;
    std::unique_ptr<BlockLines> blocks;
    CatalogueRows files;
    CatalogueRows cabinets;
    Previous previous;
    std::optional<ListFileBodyParser> parser;
    NameSort::Room sortRoom;
    std::optional<NameSort> sort;
    qint64 lastStep = 0;
};

ListFileReader::~ListFileReader() {
    // With the program ending, the windows and the job control may be gone already.
    if (read_ && read_->own)
        read_->own->abandon();
}

void ListFileReader::AbandonRead() {
    slices_.stop();
    if (read_ && read_->own)
        read_->own->abandon();
    read_.reset();
}

void ListFileReader::clearCatalogue() {
    replaceRows(catalogue_.fileCatalogue(), CatalogueRows());
    replaceRows(catalogue_.cabinetCatalogue(), CatalogueRows());
}

void ListFileReader::ReadListFile(const QString& path, bool showProgress) {
    if (read_)
        return;
    auto read = std::make_unique<Read>();
    read->own.emplace(jobs_, window_, jobs::JobScope::Kind::Read);
    if (!read->own->started())
        return;
    read->job = &*read->own;
    read->path = path;
    read->showProgress = showProgress;
    read_ = std::move(read);
    if (!readFile())
        end();
}

void ListFileReader::ReadListFile(jobs::JobScope& job, const QString& path, QByteArray bytes,
                                  bool showProgress) {
    if (read_)
        return;
    LineCensus census;
    census.feed(bytes);
    if (census.overlongLine()) {
        reportStop(helpers::texts::OverlongListFileLine(path, census.overlongLine(),
                                                        kLongestListFileLine));
        return;
    }
    read_ = std::make_unique<Read>();
    read_->job = &job;
    read_->path = path;
    read_->showProgress = showProgress;
    read_->lines = census.lines();
    if (!begin([&bytes] { return std::move(bytes); }))
        end();
}

bool ListFileReader::readFile() {
    const QString& path = read_->path;
    const QString native = platform::DosDrives::instance().toNative(path);
    read_->file = std::make_unique<QFile>(native);
    QFile& file = *read_->file;
    if (native.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reportUnreadable(path, "cannot be read:" + helpers::Process().CrLf + file.errorString());
        return false;
    }
    // A first pass through a small buffer counts the lines and finds a line too long for a
    // list file before anything of the file's size is allocated, and finds whether the file
    // is valid UTF-8.
    LineCensus census;
    Utf8Check utf8;
    qint64 size = 0;
    std::vector<char> block(size_t(64) * 1024);
    while (!census.overlongLine()) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0) {
            reportUnreadable(path,
                             "cannot be read:" + helpers::Process().CrLf + file.errorString());
            return false;
        }
        if (got == 0)
            break;
        census.feed(QByteArrayView(block.data(), got));
        utf8.feed(QByteArrayView(block.data(), got));
        size += got;
    }
    block = std::vector<char>();
    if (census.overlongLine()) {
        reportStop(helpers::texts::OverlongListFileLine(path, census.overlongLine(),
                                                        kLongestListFileLine));
        return false;
    }
    read_->lines = census.lines();
    if (utf8.valid() && file.seek(0)) {
        // Never more than the census saw, should the file have grown since.
        read_->fileSize = size;
        read_->blocks = std::make_unique<BlockLines>(file, size, census.lines(), true);
        return begin({});
    }
    return begin([&file] {
        file.seek(0);
        return file.readAll();
    });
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

bool ListFileReader::begin(const std::function<QByteArray()>& bytes) {
    Read& read = *read_;
    read.previous.cabinetPath = CurrentCabinetPath;
    qsizetype bodyStart = 0;
    qint64 bodyBytes = 0;
    QString header;
    try {
        QByteArrayView headerBytes;
        if (read.blocks) {
            read.blocks->next(headerBytes);
            bodyBytes = read.fileSize - headerBytes.size();
        } else {
            // The text as UTF-8 (its own bytes, when they are UTF-8 already), the names kept
            // so. A byte-order mark, as an editor may put before the header, is not part of it.
            read.text = ListFileTextAsUtf8(bytes());
            LineSplitter split(read.text, read.text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
            split.next(headerBytes);
            bodyStart = split.position();
            bodyBytes = read.text.size() - bodyStart;
        }
        header = QString::fromUtf8(headerBytes);
        if (header.size() >= 7 && header[5] == u' ' && header[0].isDigit()) {
            // The rows' room and the sort's are taken first, so that a file too large for
            // the memory left changes nothing. The header's count is not to be trusted (it
            // keeps five digits): the lines are counted.
            read.files.reserve(read.lines, bodyBytes);
            read.sortRoom = NameSort::Room(read.lines);
        }
    } catch (const std::bad_alloc&) {
        restore();
        return false;
    }
    if (header.size() < 7 || header[5] != u' ' || !header[0].isDigit()) {
        reportUnreadable(read.path, "is not a list file (it has no header line).");
        return false;
    }

    const ListFileHeader parsed = ParseListFileHeader(header);
    CurrentCabinetPath = parsed.cabinetPath;
    followCabinetFolder();
    if (!read.showProgress && parsed.entryCount - 150 > 100)
        read.showProgress = true;
    if (read.showProgress)
        prepareProgress(*read.job, read.path);

    // The lists are emptied for the read. Their rows go now: all the read's room is taken,
    // and the pages of the new rows are touched only once the old ones are given back.
    catalogue_.setFileListShown(false);
    read.previous.hidden = true;
    clearCatalogue();

    if (read.blocks)
        read.parser.emplace(*read.blocks, read.files, read.cabinets);
    else
        read.parser.emplace(QByteArrayView(read.text), bodyStart, read.files, read.cabinets);
    read.sliced = true;
    slices_.start();
    return true;
}

// One slice of the read, about 5 ms of work between two turns of the event loop.
void ListFileReader::slice() {
    if (!read_)
        return slices_.stop();
    bool over = false;
    bool outOfMemory = false;
    try {
        over = work();
    } catch (const std::bad_alloc&) {
        over = outOfMemory = true;
    }
    if (!over)
        return;
    // Stopped before the box restore() shows: its event loop would run the next slice.
    slices_.stop();
    if (outOfMemory)
        restore();
    end();
}

bool ListFileReader::work() {
    Read& read = *read_;
    if (read.job->aborted()) {
        // The lists stay empty; the rows read so far go with the read.
        catalogue_.setFileListShown(true);
        read.previous.hidden = false;
        catalogue_.UpdateCatalogueCounts();
        window_.unloadProgress();
        return true;
    }
    if (read.parser) {
        // The markers move by one step per ten lines, at most once per slice.
        jobs::ProgressDisplay* progress = read.showProgress ? read.job->progress() : nullptr;
        if (progress && read.parser->lines() / 10 != read.lastStep) {
            progress->stepMarkers();
            read.lastStep = read.parser->lines() / 10;
        }
        if (!read.parser->run(kSliceMs))
            return false;
        read.parser.reset();
        read.text = QByteArray();  // the rows hold the names now
        read.blocks.reset();
        read.file.reset();
        read.sort.emplace(read.files, std::move(read.sortRoom));
        return false;  // the sort begins in the next slice, once the events have had their turn
    }
    if (!read.sort->run(kSliceMs))
        return false;
    install();
    return true;
}

void ListFileReader::install() {
    Read& read = *read_;
    replaceRows(catalogue_.fileCatalogue(), std::move(read.files));
    catalogue_.setFileListShown(true);
    read.previous.hidden = false;
    catalogue_.setCabinetListPainting(false);
    replaceRows(catalogue_.cabinetCatalogue(), std::move(read.cabinets));
    catalogue_.setCabinetListPainting(true);
    catalogue_.UpdateCatalogueCounts();
    window_.unloadProgress();
}

void ListFileReader::restore() {
    Read& read = *read_;
    // The new rows go.
    read.sort.reset();
    read.parser.reset();
    read.text = QByteArray();
    read.blocks.reset();
    read.file.reset();
    read.files.clear();
    read.cabinets.clear();
    Previous& previous = read.previous;
    CurrentCabinetPath = previous.cabinetPath;
    if (previous.hidden)
        catalogue_.setFileListShown(true);
    previous.hidden = false;
    catalogue_.UpdateCatalogueCounts();
    reportStop(helpers::texts::NotEnoughMemory(std::max<qint64>(read.lines - 1, 0), read.path));
}

void ListFileReader::end() {
    slices_.stop();
    const bool owed = read_ && read_->sliced;
    read_.reset();  // a read's own job ends here
    if (owed)
        emit finished();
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

}  // namespace brimlet::catalogue
