#include "app/main_window_life.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSessionManager>

#include <cstdio>
#include <utility>

#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "gui/window_system_watch.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "helpers/settings.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "platform/profile.h"
#include "platform/termination_signals.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"

namespace brimlet::app {

using namespace brimlet::helpers;

namespace {

constexpr int kTimerMs = 30000;

// "0" / "1" of a check-box setting; anything else is the default, off.
bool checkSetting(const QString& key) {
    return SettingChoice(ReadSetting("Settings", key, "0", kSettingsFile), {0, 1}, 0) == 1;
}

QString folderSetting(const QString& key, const QString& fallback) {
    const QString value = ReadSetting("Paths", key, "", kSettingsFile);
    return value.isEmpty() || !DirectoryExists(value) ? fallback : value;
}

// Writes one key of the settings; the first failure's reason is kept in *failure.
void write(const QString& section, const QString& key, const QString& value, QString* failure) {
    QString reason;
    if (!platform::WritePrivateProfileString(section, key, value, kSettingsFile, &reason) &&
        failure->isEmpty()) {
        *failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    }
}

}  // namespace

MainWindowLife::MainWindowLife(ui::MainWindow& window, extraction::FileSelection& selection,
                               jobs::JobControl& jobs)
    : QObject(&window), w_(window), selection_(selection), jobs_(jobs) {
    SavedWindowWidth = w_.width();  // the load handling takes them again
    SavedWindowHeight = w_.height();
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, &MainWindowLife::timerTick);
    timer_.start();
    w_.installEventFilter(this);
    qApp->installEventFilter(this);  // the window sees key presses before its controls
    connect(w_.exitButton, &QPushButton::clicked, this, &MainWindowLife::RequestEnd);
    // A close that arrived during a job is carried out once the job has ended.
    connect(&jobs_, &jobs::JobControl::endRequested, this, &MainWindowLife::RequestEnd);
    // However the event loop ends, the settings are written.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindowLife::unloadHandling);
}

MainWindowLife::~MainWindowLife() {
    qApp->removeEventFilter(this);
}

void MainWindowLife::Load() {
    platform::SetScreenPointer(platform::kPointerHourglass);
    SavedWindowWidth = w_.width();
    SavedWindowHeight = w_.height();
    RefreshTitle();
    w_.Load();  // icon, centring, list 2 over list 1, grey choosers, frames

    w_.temporaryCheck->setChecked(checkSetting("Temporary"));
    w_.extractionConsoleCheck->setChecked(checkSetting("ShowDOS"));
    w_.listingConsoleCheck->setChecked(checkSetting("ShowDOSCab"));
    selection_.SetSelectMode(
        SettingChoice(ReadSetting("Settings", "SelectMode", "1", kSettingsFile), {1, 2}, 1));

    // Drive C's root is the current directory from now on; without a drive C, the first
    // drive's.
    platform::DosDrives& drives = platform::DosDrives::instance();
    if (!drives.setCurrentDirectory("c:\\") && !drives.letters().isEmpty()) {
        drives.setCurrentDirectory(drives.letters().left(1) + ":\\");
    }
    const QString current = drives.currentDirectory();
    const QString cabinets = folderSetting("CABFiles", current);
    const QString lists = folderSetting("CABListFiles", WindowsDirectory());
    const QString extractTo = folderSetting("ExtractTo", WindowsDirectory());

    w_.cabDrive->setDrive(cabinets);
    w_.cabDir->setPath(cabinets);
    w_.fileChooser->setPath(cabinets);
    w_.listDrive->setDrive(lists);
    w_.listDir->setPath(lists);
    w_.extractDrive->setDrive(extractTo);
    w_.extractDir->setPath(extractTo);

    {
        QSignalBlocker quiet(w_.fileType);
        w_.fileType->addItems({"Cabinet File", "Cabinet Listfile"});
        w_.fileType->setCurrentIndex(-1);
    }
    // Selecting the entry runs the file-type switch, which now sees the restored folders.
    w_.fileType->setCurrentIndex(
        SettingChoice(ReadSetting("Settings", "FileType", "0", kSettingsFile), {0, 1}, 0));
    platform::SetScreenPointer(platform::kPointerNormal);
    w_.setWindowTitle("Brimx");  // the first resize handling puts AppTitle in its place
}

void MainWindowLife::RefreshTitle() {
    // The application's title is the main window's caption: Qt's application display name
    // stays unset, as Qt would append it to the title of every other window (launch.cpp).
    const QString& title = Process().AppTitle;
    if (w_.windowTitle() != title)
        w_.setWindowTitle(title);
}

void MainWindowLife::resizeHandling() {
    if (w_.isMinimized()) {
        timer_.stop();
    } else if (!w_.isMaximized() && !w_.isFullScreen()) {
        if (!timer_.isActive())
            timer_.start();
        if (w_.width() != SavedWindowWidth || w_.height() != SavedWindowHeight) {
            w_.resize(SavedWindowWidth, SavedWindowHeight);  // the position stays
        }
    }
    RefreshTitle();
}

void MainWindowLife::timerTick() {
    if (!AboutWindowOpen) {
        RefreshTitle();
        return;
    }
    if (QApplication::activeWindow() == &w_) {
        if (auto* about = w_.findChild<ui::AboutWindow*>())
            about->activateWindow();
    }
}

void MainWindowLife::AboutHandling() {
    // A second press can arrive while the about window opens; the end shows no window.
    if (AboutWindowOpen || platform::ModalWindowsEnded(&w_))
        return;
    timer_.stop();
    timer_.setInterval(1);
    timer_.start();
    {
        const QScopedValueRollback open(AboutWindowOpen, true);
        ui::AboutWindow::ShowModal(&w_);
    }
    timer_.setInterval(kTimerMs);
}

void MainWindowLife::RequestEnd() {
    endRequested_ = true;
    // The modal loops of the boxes, the about window and the viewer end once this handler
    // has returned; the event loop's end then takes the program's.
    platform::EndModalWindows(&w_);
    ui::UnloadModalWindows(&w_);
    if (jobs_.deferClose()) {
        // The job waits for its tool, which may take long (and a session's end does not
        // wait): nothing of the settings is left to the window's unloading.
        writeSettings();
        return;
    }
    w_.close();
    QCoreApplication::quit();
}

bool MainWindowLife::EndWaitsForAJob() const {
    return endRequested_ && jobs_.running();
}

void MainWindowLife::unloadHandling() {
    if (unloaded_)
        return;
    unloaded_ = true;
    platform::EndModalWindows(&w_);
    writeSettings();
    ui::UnloadSecondaryWindows(&w_);
}

void MainWindowLife::writeSettings() {
    if (settingsWritten_)
        return;
    settingsWritten_ = true;
    QString failure;
    // A directory chooser without a folder (no drive of the map could be opened) has nothing
    // to put in place of the saved one, which is kept for a later start.
    for (const auto& [key, chooser] :
         {std::pair{"CABFiles", w_.cabDir}, std::pair{"CABListFiles", w_.listDir},
          std::pair{"ExtractTo", w_.extractDir}}) {
        if (!chooser->path().isEmpty())
            write("Paths", key, chooser->path(), &failure);
    }
    write("Settings", "FileType", QString::number(w_.fileType->currentIndex()), &failure);
    write("Settings", "Temporary", w_.temporaryCheck->isChecked() ? "1" : "0", &failure);
    write("Settings", "ShowDOS", w_.extractionConsoleCheck->isChecked() ? "1" : "0", &failure);
    write("Settings", "ShowDOSCab", w_.listingConsoleCheck->isChecked() ? "1" : "0", &failure);
    write("Settings", "SelectMode", QString::number(selection_.SelectMode()), &failure);
    if (!failure.isEmpty()) {
        // The window goes on as if the settings had been kept; the user still learns why
        // they were not, once.
        const QString file = platform::ProfileFileNative(kSettingsFile);
        std::fprintf(stderr, "brimlet: the settings could not be saved to %s: %s\n",
                     qPrintable(file.isEmpty() ? kSettingsFile : file), qPrintable(failure));
        std::fflush(stderr);
    }
}

void EndWithTheSession(MainWindowLife& life) {
    auto* termination = new platform::TerminationSignals(&life);
    QObject::connect(termination, &platform::TerminationSignals::terminationRequested, &life,
                     [l = &life, termination](int signalNumber) {
                         // A signal is never ignored: one that comes while the end waits for
                         // a job ends the program now.
                         if (l->EndWaitsForAJob())
                             termination->endNow(signalNumber);
                         l->RequestEnd();
                     });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &life,
                     [l = &life](QSessionManager&) { l->RequestEnd(); });
    auto* watch = new platform::WindowSystemWatch(life.window(),
                                                  platform::WindowSystemWatch::X11Atoms(), &life);
    QObject::connect(watch, &platform::WindowSystemWatch::closeRequested, &life,
                     &MainWindowLife::RequestEnd);
    QObject::connect(watch, &platform::WindowSystemWatch::windowGone, &life,
                     &MainWindowLife::RequestEnd);
}

bool MainWindowLife::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &w_) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::Show:
                resizeHandling();
                break;
            case QEvent::Close:
                // Nothing may be unloaded while a job's frames are on the stack: the close
                // counts as Abort and is carried out when the job has ended.
                if (jobs_.running()) {
                    RequestEnd();
                    event->ignore();
                    return true;
                }
                unloadHandling();
                break;
            default:
                break;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == &w_ && w_.isEnabled()) {
            w_.aboutButton->click();
            return true;  // no control receives the key
        }
    }
    return false;
}

}  // namespace brimlet::app
