#pragma once

// Opening a file that comes from outside the window's own controls: the FILE of the
// command line, of a later start, or a file dropped on the window. Opening puts the File
// Type, the drive, the folder and the file chooser on the file (the cabinet choosers for a
// cabinet, the list-file choosers for a list file) and presses Read, so that exactly the
// job of a user's choice runs, with the window's current options.
//
// The file is outside input: it must be a readable regular file whose name ends in .cab,
// .caf, .ccf or .ctf (any case), reachable through a drive of the drive map and shown by
// the file chooser; otherwise a stop box names it and the window stays as it was.

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

namespace brimlet::platform {
struct StartRequest;
}
namespace brimlet::ui {
class MainWindow;
}

namespace brimlet::app {

// FILE made independent of this process's working directory and drive map, for this copy
// (before the load handling changes the working directory) and for the running copy it is
// handed to: a file:// URI of this machine (no host, or "localhost") becomes its local path
// (escapes decoded), a DOS path its native path, a relative path an absolute one. What
// cannot be resolved (a URI of another host, too) is kept as given, for OpenFile to name
// the problem.
QString ResolveFileArgument(const QString& argument, const QString& workingDirectory);

// True when a job runs in the window. A job disables the window, and one that reads a list
// file shows the progress window while the window stays enabled.
bool JobRunning(const ui::MainWindow& window);

// True for a native path of a regular file of a kind Brimlet opens (by its name).
bool IsOpenableFile(const QString& nativePath);

// Opens the file (see above). True when Read was pressed.
bool OpenFile(ui::MainWindow& window, const QString& file);

// The files the window is asked to open from outside while it runs: from the start itself,
// later starts and drops. A request is opened once no modal window is open; one that arrives
// during a job is not opened, and once the job has ended a stop box says so. Once the program
// is ending nothing more is opened. Owned by the window.
class FileOpener : public QObject {
    Q_OBJECT
public:
    explicit FileOpener(ui::MainWindow& window);

    // The file this start was given: opened from the event loop once it runs, as a later
    // start's file is, so that a close or a termination signal while its boxes are open
    // ends the program.
    void takeStartFile(const QString& file);
    // A later start: the window comes to the front, then its file (if any) is opened.
    void takeRequest(const platform::StartRequest& request);
    // A file dropped on the window (taken only while no job runs).
    void takeDrop(const QString& nativePath);

private:
    struct Pending {
        QString file;
        bool cameDuringJob = false;
    };
    void take(const QString& file);
    void work();

    ui::MainWindow& w_;
    std::deque<Pending> pending_;
    QTimer retry_;
    bool working_ = false;
};

}  // namespace brimlet::app
