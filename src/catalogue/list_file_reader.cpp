#include "catalogue/list_file_reader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "catalogue/command_runner.h"
#include "catalogue/list_file_text.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/message_seam.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace brimlet::catalogue {

namespace {

constexpr int kYieldMs = 5;  // the longest stretch of work between two looks at the events

void setTextGrey(QWidget* control, bool grey) {
    if (auto* dir = qobject_cast<ui::DirectoryChooser*>(control)) {
        dir->setGreyText(grey);
        return;
    }
    QPalette p = control->palette();
    const QPalette app = QApplication::palette();
    const QColor colour = grey ? app.color(QPalette::Disabled, QPalette::Text)
                               : app.color(QPalette::Active, QPalette::Text);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    control->setPalette(p);
}

}  // namespace

void EnableWithLabel(QWidget* control, QLabel* label, int value) {
    const bool on = value != 0;
    if (control->isEnabled() == on)
        return;
    setTextGrey(control, !on);
    label->setEnabled(on);
    control->setEnabled(on);
}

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

ListFileReader::ListFileReader(ui::MainWindow& window, SelectionHooks selection)
    : QObject(&window), w_(window), selection_(std::move(selection)) {}

void ListFileReader::clearCatalogue() {
    ui::CatalogueListView& files = selection_.activeFileList();
    files.catalogue().beginBulkChange();
    files.rows().clear();
    files.catalogue().endBulkChange();
    w_.cabinetList->catalogue().beginBulkChange();
    w_.cabinetList->rows().clear();
    w_.cabinetList->catalogue().endBulkChange();
}

void ListFileReader::ReadListFile(const QString& path, bool showProgress) {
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
        UpdateCatalogueCounts();
        if (w_.ProgressWindowLoaded())
            w_.UnloadProgressWindow();
        const QString& crLf = helpers::Process().CrLf;
        const QString reason = !opened ? "cannot be read:" + crLf + file.errorString()
                                       : "is not a list file (it has no header line).";
        platform::ShowMessage(&w_,
                              {helpers::MessageTitle(),
                               "The List File" + crLf + platform::UpperCase(path) + crLf + reason,
                               platform::MessageIcon::Stop, platform::MessageButtons::Ok});
        return;
    }

    const ListFileHeader parsed = ParseListFileHeader(header);
    CurrentCabinetPath = parsed.cabinetPath;

    SuppressChooserChange = true;
    const QString cabinetDir = helpers::ParentDirectory(CurrentCabinetPath);
    if (helpers::DirectoryExists(helpers::AddBackslash(cabinetDir))) {
        w_.cabDrive->setDrive(CurrentCabinetPath);
        w_.cabDir->setPath(cabinetDir.endsWith(':') ? cabinetDir + '\\' : cabinetDir);
    }
    SuppressChooserChange = false;

    if (!showProgress && parsed.entryCount - 150 > 100)
        showProgress = true;
    ui::ProgressWindow* progress = nullptr;
    JobState job;
    if (showProgress) {
        progress = &w_.LoadProgressWindow();
        const QString ending = platform::UpperCase(path.right(3));
        QString status = progress->statusLine()->text();
        if (ending == "CCF")
            status = "Reading List File " + platform::UpperCase(path);
        if (ending == "CAF") {
            status = "Reading List File " + platform::UpperCase(path) + " and chained";
        }
        PrepareProgressWindow(*progress, job, status, std::nullopt);
    }

    ui::CatalogueListView& fileList = selection_.activeFileList();
    fileList.setUpdatesEnabled(false);
    clearCatalogue();

    CatalogueRows files;
    CatalogueRows cabinets;
    files.reserve(qMax<qint64>(parsed.entryCount, 0), text.size());
    qint64 lastStep = 0;
    auto keepGoing = [&](qint64 line) {
        QCoreApplication::processEvents();
        if (progress && progress->abortMark() == "X")
            return false;
        // The markers move by one step per ten lines, at most once per look at the events.
        if (progress && line / 10 != lastStep) {
            StepProgressMarkers(*progress, job);
            lastStep = line / 10;
        }
        return true;
    };
    const qsizetype bodyStart = headerEnd < 0 ? text.size() : headerEnd + 1;
    const bool complete = ParseListFileBody(text, bodyStart, files, cabinets, keepGoing);

    if (complete) {
        files.sortByName();
        fileList.catalogue().beginBulkChange();
        fileList.rows() = std::move(files);
        fileList.catalogue().endBulkChange();
    }
    fileList.setUpdatesEnabled(true);
    if (complete) {
        w_.cabinetList->setUpdatesEnabled(false);
        w_.cabinetList->catalogue().beginBulkChange();
        w_.cabinetList->rows() = std::move(cabinets);
        w_.cabinetList->catalogue().endBulkChange();
        w_.cabinetList->setUpdatesEnabled(true);
    }
    UpdateCatalogueCounts();
    w_.UnloadProgressWindow();
}

void ListFileReader::UpdateCatalogueCounts() {
    selection_.updateSelectionCount();
    ui::CatalogueListView& files = selection_.activeFileList();
    const int fileRows = files.rows().size();
    if (fileRows == 0) {
        w_.extractButton->setEnabled(false);
        w_.extractionConsoleCheck->setEnabled(false);
    }
    w_.li_files->setText(QString::number(fileRows) + " &File(s) in Cabinet:");
    w_.li_files->adjustSize();
    files.setEnabled(fileRows != 0);
    w_.li_files->setEnabled(fileRows != 0);
    EnableWithLabel(w_.extractDrive, w_.extractDriveLabel, fileRows);
    EnableWithLabel(w_.extractDir, w_.extractDirLabel, fileRows);
    const int cabinetRows = w_.cabinetList->rows().size();
    w_.li_cabs->setText(QString::number(cabinetRows) + " &Cabinet(s):");
    w_.li_cabs->adjustSize();
    w_.cabinetList->setEnabled(cabinetRows != 0);
    w_.li_cabs->setEnabled(cabinetRows != 0);
}

}  // namespace brimlet::catalogue
