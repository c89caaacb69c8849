#include "app/open_file.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QUrl>

#include <optional>

#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "platform/single_instance.h"
#include "ui/main_window.h"

Q_LOGGING_CATEGORY(lcOpen, "brimlet.open", QtWarningMsg)

namespace brimlet::app {

namespace {

constexpr int kRetryMs = 100;  // how often a waiting request looks whether the window is free
constexpr qsizetype kMaxFileBytes = 4096;

const QString kListPatternWithTemporary = QStringLiteral("*.caf;*.ccf;*.ctf");

enum class Kind { Cabinet, ListFile, TemporaryListFile, Other };

Kind kindOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"cab")
        return Kind::Cabinet;
    if (suffix == u"caf" || suffix == u"ccf")
        return Kind::ListFile;
    if (suffix == u"ctf")
        return Kind::TemporaryListFile;
    return Kind::Other;
}

// "C:\..." (or "C:/..."): a DOS path; "scheme://...": a URI.
bool isDosPath(const QString& text) {
    return text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 128 && text[1] == u':' &&
           (text[2] == u'\\' || text[2] == u'/');
}

bool isUri(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

// The DOS form of a native path, when a drive of the map holds it.
std::optional<QString> dosOf(const QString& native) {
    return platform::DosDrives::instance().toDos(native);
}

// A path as a message shows it: the DOS form in upper case on a line of its own, or the
// native path as it is when no drive holds it.
QString shown(const QString& native) {
    const std::optional<QString> dos = dosOf(native);
    return dos ? platform::UpperCase(*dos) : native;
}

void stopBox(ui::MainWindow& w, const QString& what, const QString& problem) {
    const QString& crLf = helpers::Process().CrLf;
    qCInfo(lcOpen).noquote() << "not opened:" << what << "-" << problem;
    platform::ShowMessage(&w,
                          {helpers::MessageTitle(), "Cannot open" + crLf + what + crLf + problem,
                           platform::MessageIcon::Stop, platform::MessageButtons::Ok});
}

// Why the text cannot be opened as a file; empty when it names a file Brimlet can open.
QString problemWith(const QString& file, QString& native) {
    if (file.toUtf8().size() > kMaxFileBytes || file.contains(QChar(0)))
        return QStringLiteral("is not a usable file name.");
    if (isUri(file))
        return QStringLiteral("is not a local file.");
    if (isDosPath(file))
        return "is on drive " + file.left(2).toUpper() +
               ", which Brimlet's drive map does not have.";
    if (!QDir::isAbsolutePath(file))
        return QStringLiteral("was not found.");
    native = QDir::cleanPath(file);
    const QFileInfo info(native);
    if (!info.exists())
        return QStringLiteral("was not found.");
    if (info.isDir())
        return QStringLiteral("is a folder, not a cabinet or list file.");
    if (!info.isFile())
        return QStringLiteral("is not a regular file.");
    if (kindOf(native) == Kind::Other)
        return QStringLiteral("is neither a cabinet (.CAB) nor a list file (.CAF, .CCF, .CTF).");
    if (info.fileName().startsWith(u'.'))
        return QStringLiteral("is a hidden file; Brimlet's file list does not show hidden files.");
    if (!info.isReadable())
        return QStringLiteral("cannot be read.");
    if (!dosOf(info.absolutePath()))
        return QStringLiteral(
            "is on no drive of Brimlet's drive map (BRIMLET_DRIVES; by default drive Z: is the "
            "whole file system).");
    return QString();
}

// The chooser's current folder is the file's folder.
bool showsFolder(const ui::FileChooser& chooser, const QString& nativeFolder) {
    const QString current = platform::DosDrives::instance().toNative(chooser.path());
    return !current.isEmpty() &&
           QFileInfo(current).canonicalFilePath() == QFileInfo(nativeFolder).canonicalFilePath();
}

// Chooses the name exactly as it is on disk (the chooser's own lookup ignores case).
bool chooseName(ui::FileChooser& chooser, const QString& name) {
    const QList<QListWidgetItem*> items =
        chooser.findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (items.isEmpty())
        return false;
    chooser.setCurrentItem(items.front());
    return true;
}

}  // namespace

QString ResolveFileArgument(const QString& argument, const QString& workingDirectory) {
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl url(argument);
        // "localhost" is this machine, as an empty host is (RFC 8089; QUrl gives the host in
        // lower case). Qt would make it a network path ("//localhost/..."); other hosts are
        // kept as given, to be refused.
        const bool thisHost = url.host().isEmpty() || url.host() == u"localhost";
        if (!url.isValid() || !url.isLocalFile() || !thisHost)
            return argument;
        url.setHost(QString());
        return QDir::cleanPath(url.toLocalFile());
    }
    if (isUri(argument))
        return argument;
    if (isDosPath(argument)) {
        const QString native = platform::DosDrives::instance().toNative(argument);
        return native.isEmpty() ? argument : QDir::cleanPath(native);
    }
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
}

bool JobRunning(const ui::MainWindow& window) {
    // The window's job control knows it for every job, a short list-file read included; what
    // a job leaves behind (the window disabled, the progress window up) counts as well.
    const auto* jobs = window.findChild<const jobs::JobControl*>();
    return (jobs && jobs->running()) || !window.isEnabled() || window.ProgressWindowLoaded();
}

bool IsOpenableFile(const QString& nativePath) {
    const QFileInfo info(nativePath);
    return info.isFile() && kindOf(nativePath) != Kind::Other && !info.fileName().startsWith(u'.');
}

bool OpenFile(ui::MainWindow& w, const QString& file) {
    if (file.isEmpty())
        return false;
    QString native;
    if (const QString problem = problemWith(file, native); !problem.isEmpty()) {
        stopBox(w, native.isEmpty() ? file : shown(native), problem);
        return false;
    }
    const QFileInfo info(native);
    const QString folder = *dosOf(info.absolutePath());
    const Kind kind = kindOf(native);

    // As the user would: the File Type first (its switch empties the catalogue and points
    // the file chooser at the folder of that type), then drive and folder, then the file.
    const int type = kind == Kind::Cabinet ? 0 : 1;
    if (w.fileType->currentIndex() != type)
        w.fileType->setCurrentIndex(type);
    ui::DriveChooser* drive = kind == Kind::Cabinet ? w.cabDrive : w.listDrive;
    ui::DirectoryChooser* dir = kind == Kind::Cabinet ? w.cabDir : w.listDir;
    drive->setDrive(folder);
    dir->setPath(folder);
    // A temporary list file is not among the list files the chooser offers: it is offered
    // for this one read.
    const QString pattern = w.fileChooser->pattern();
    if (kind == Kind::TemporaryListFile)
        w.fileChooser->setPattern(kListPatternWithTemporary);
    w.fileChooser->refresh();  // the file may be newer than the chooser's listing
    if (!showsFolder(*w.fileChooser, info.absolutePath()) ||
        !chooseName(*w.fileChooser, info.fileName()) || !w.bt_readdir->isEnabled()) {
        if (kind == Kind::TemporaryListFile)
            w.fileChooser->setPattern(pattern);
        stopBox(w, shown(native), QStringLiteral("cannot be chosen in Brimlet's file list."));
        return false;
    }
    qCInfo(lcOpen).noquote() << "opening" << native;
    w.bt_readdir->click();
    if (kind == Kind::TemporaryListFile && w.fileChooser->pattern() == kListPatternWithTemporary)
        w.fileChooser->setPattern(pattern);
    // Read starts the job and returns while a cabinet's listing goes on: the rows are not
    // known yet.
    qCInfo(lcOpen).noquote() << "opened" << native;
    return true;
}

FileOpener::FileOpener(ui::MainWindow& window) : QObject(&window), w_(window) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &FileOpener::work);
    w_.setFileDropFilter(
        [this](const QString& path) { return !JobRunning(w_) && IsOpenableFile(path); });
    // The drop's own event returns first: the drag source is not kept waiting for the job.
    connect(&w_, &ui::MainWindow::fileDropped, this, &FileOpener::takeDrop, Qt::QueuedConnection);
}

void FileOpener::takeStartFile(const QString& file) {
    QMetaObject::invokeMethod(
        this, [this, file] { take(file); }, Qt::QueuedConnection);
}

void FileOpener::takeRequest(const platform::StartRequest& request) {
    if (platform::ModalWindowsEnded(&w_))
        return;  // the program is ending: the window is not brought back
    w_.activateFromOutside(request.activationToken);
    if (!request.startupId.isEmpty()) {
        // Qt 6.4 offers no way to hand an X11 startup id to a window that is shown already;
        // the launcher's busy feedback ends by its own timeout.
        qCInfo(lcOpen) << "startup id of the later start:" << request.startupId;
    }
    take(request.file);
}

void FileOpener::takeDrop(const QString& nativePath) {
    take(nativePath);
}

void FileOpener::take(const QString& file) {
    if (file.isEmpty())
        return;
    const bool duringJob = JobRunning(w_);
    qCInfo(lcOpen).noquote() << (duringJob ? "asked during a job to open" : "asked to open")
                             << file;
    pending_.push_back({file, duringJob});
    work();
}

void FileOpener::work() {
    if (working_)
        return;
    const auto ending = [this] { return platform::ModalWindowsEnded(&w_); };
    // A job's own message boxes come before its end; a modal window (a message box, the
    // about window) is answered first.
    while (!pending_.empty() && !ending() && !JobRunning(w_) &&
           !QApplication::activeModalWidget()) {
        const Pending next = pending_.front();
        pending_.pop_front();
        const QScopedValueRollback working(working_, true);
        if (next.cameDuringJob) {
            const QString& crLf = helpers::Process().CrLf;
            const QString name =
                QDir::isAbsolutePath(next.file) ? shown(QDir::cleanPath(next.file)) : next.file;
            qCInfo(lcOpen).noquote() << "told that a job was running:" << next.file;
            platform::ShowMessage(
                &w_, {helpers::MessageTitle(),
                      "Brimlet was busy with a job when it was asked to open" + crLf + name + crLf +
                          crLf + "The job went on; the file was not opened.",
                      platform::MessageIcon::Stop, platform::MessageButtons::Ok});
        } else {
            OpenFile(w_, next.file);
        }
    }
    if (ending())
        pending_.clear();  // nothing more is opened
    if (!pending_.empty())
        retry_.start();
}

}  // namespace brimlet::app
