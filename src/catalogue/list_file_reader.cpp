#include "catalogue/list_file_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "catalogue/catalogue_model.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/job_scope.h"
#include "catalogue/list_file_text.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/screen_pointer.h"

namespace brimlet::catalogue {

namespace {

constexpr int kYieldMs = 5;  // the longest stretch of work between two looks at the events

void replaceRows(CatalogueModel& model, CatalogueRows rows) {
    model.beginBulkChange();
    model.rows() = std::move(rows);
    model.endBulkChange();
}

}  // namespace

bool ParseListFileBody(QStringView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing) {
    QElapsedTimer sinceYield;
    sinceYield.start();
    qint64 line = 0;
    qsizetype pos = start;
    const qsizetype end = text.size();
    while (pos < end) {
        // Looking at the clock on every line would cost more than the line itself.
        if ((line & 255) == 0 && sinceYield.elapsed() >= kYieldMs) {
            if (!keepGoing(line))
                return false;
            sinceYield.restart();
        }
        qsizetype eol = text.indexOf(u'\n', pos);
        if (eol < 0)
            eol = end;
        QStringView current = text.mid(pos, eol - pos);
        pos = eol + 1;
        if (current.endsWith(u'\r'))
            current.chop(1);
        ++line;
        if (IsCabinetLine(current)) {
            cabinets.append(platform::UpperCase(current.mid(8)), cabinets.size());
            continue;
        }
        const qsizetype tab = current.indexOf(u'\t');
        if (tab < 0)
            continue;  // neither kind of line
        files.append(current.left(tab), qint32(LeadingNumber(current.mid(tab + 1))));
    }
    return keepGoing(line);
}

ListFileReader::ListFileReader(JobControl& jobs, JobWindow& window, CatalogueWindow& catalogue,
                               QObject* parent)
    : QObject(parent), jobs_(jobs), window_(window), catalogue_(catalogue) {}

void ListFileReader::clearCatalogue() {
    replaceRows(catalogue_.fileCatalogue(), CatalogueRows());
    replaceRows(catalogue_.cabinetCatalogue(), CatalogueRows());
}

void ListFileReader::ReadListFile(const QString& path, bool showProgress) {
    JobScope job(jobs_, window_, JobScope::Kind::Read);
    if (job.started())
        ReadListFile(job, path, showProgress);
}

void ListFileReader::ReadListFile(JobScope& job, const QString& path, bool showProgress) {
    const QString native = platform::DosDrives::instance().toNative(path);
    QFile file(native);
    QByteArray bytes;
    const bool opened = !native.isEmpty() && file.open(QIODevice::ReadOnly);
    if (opened)
        bytes = file.readAll();
    file.close();
    const QString text = DecodeListFileText(bytes);
    // A byte-order mark, as an editor may put before the header, is not part of it.
    const qsizetype headerStart = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype headerEnd = text.indexOf(u'\n');
    QStringView header =
        QStringView(text).mid(headerStart, (headerEnd < 0 ? text.size() : headerEnd) - headerStart);
    if (header.endsWith(u'\r'))
        header.chop(1);
    const bool hasHeader = header.size() >= 7 && header[5] == u' ' && header[0].isDigit();

    if (!opened || !hasHeader) {
        // Nothing to show: tell the user, and leave no half of an old catalogue behind.
        clearCatalogue();
        catalogue_.UpdateCatalogueCounts();
        window_.unloadProgress();
        const QString reason =
            !opened ? "cannot be read:" + helpers::Process().CrLf + file.errorString()
                    : "is not a list file (it has no header line).";
        platform::SetScreenPointer(platform::kPointerNormal);
        helpers::ShowStop(window_.jobParent(),
                          helpers::texts::FileProblem("The List File", path, reason));
        return;
    }

    const ListFileHeader parsed = ParseListFileHeader(header);
    CurrentCabinetPath = parsed.cabinetPath;

    SuppressChooserChange = true;
    const QString cabinetDir = helpers::ParentDirectory(CurrentCabinetPath);
    if (helpers::DirectoryExists(helpers::AddBackslash(cabinetDir)))
        catalogue_.showCabinetFolder(cabinetDir.endsWith(':') ? cabinetDir + '\\' : cabinetDir);
    SuppressChooserChange = false;

    if (!showProgress && parsed.entryCount - 150 > 100)
        showProgress = true;
    if (showProgress) {
        ProgressDisplay& progress = job.loadProgress();
        const QString ending = platform::UpperCase(path.right(3));
        QString status = progress.status();
        if (ending == "CCF")
            status = "Reading List File " + platform::UpperCase(path);
        if (ending == "CAF")
            status = "Reading List File " + platform::UpperCase(path) + " and chained";
        progress.prepare(status, std::nullopt);
    }

    catalogue_.setFileListsPainting(false);
    clearCatalogue();

    CatalogueRows files;
    CatalogueRows cabinets;
    files.reserve(qMax<qint64>(parsed.entryCount, 0), text.size());
    qint64 lastStep = 0;
    auto keepGoing = [&](qint64 line) {
        QCoreApplication::processEvents();
        if (job.aborted())
            return false;
        // The markers move by one step per ten lines, at most once per look at the events.
        ProgressDisplay* progress = showProgress ? job.progress() : nullptr;
        if (progress && line / 10 != lastStep) {
            progress->stepMarkers();
            lastStep = line / 10;
        }
        return true;
    };
    const qsizetype bodyStart = headerEnd < 0 ? text.size() : headerEnd + 1;
    const bool complete = ParseListFileBody(text, bodyStart, files, cabinets, keepGoing);

    if (complete) {
        files.sortByName();
        replaceRows(catalogue_.fileCatalogue(), std::move(files));
    }
    catalogue_.setFileListsPainting(true);
    if (complete) {
        catalogue_.setCabinetListPainting(false);
        replaceRows(catalogue_.cabinetCatalogue(), std::move(cabinets));
        catalogue_.setCabinetListPainting(true);
    }
    catalogue_.UpdateCatalogueCounts();
    window_.unloadProgress();
}

}  // namespace brimlet::catalogue
