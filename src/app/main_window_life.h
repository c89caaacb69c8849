#pragma once

// The main window's life: loading (the settings restored into the controls), keeping its
// designed size and its caption, the periodic timer, F1, the about window, and unloading
// (the settings written back, the secondary windows closed).

#include <QObject>
#include <QTimer>

namespace brimlet::jobs {
class JobControl;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {}
namespace brimlet::extraction {
class FileSelection;
}
namespace brimlet::ui {
class MainWindow;
}

namespace brimlet::app {

class MainWindowLife : public QObject {
    Q_OBJECT
public:
    MainWindowLife(ui::MainWindow& window, extraction::FileSelection& selection,
                   jobs::JobControl& jobs);
    ~MainWindowLife() override;

    // The load handling; runs before the window is first shown.
    void Load();
    // Makes the application's title and the window's caption equal to AppTitle.
    void RefreshTitle();
    // The About button: the about window, modal, kept in front by the timer while open. A
    // second press while it is open does nothing.
    void AboutHandling();
    // The program is to end (Exit, the end of the session, a termination signal, the window
    // manager's close, the main window gone): the open message boxes are answered as their
    // Cancel (or only OK) would, the about window and the viewer close, no box is shown from
    // now on, the window unloads and the event loop ends. During a job this counts as Abort:
    // the settings are written at once and the window unloads once the job has ended.
    void RequestEnd();
    // True while the end has been asked for and waits for a job to end.
    bool EndWaitsForAJob() const;

    ui::MainWindow& window() { return w_; }

    bool AboutWindowOpen = false;
    int SavedWindowWidth = 0;
    int SavedWindowHeight = 0;
    QTimer& timer() { return timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizeHandling();
    void timerTick();
    void unloadHandling();
    void writeSettings();

    ui::MainWindow& w_;
    extraction::FileSelection& selection_;
    jobs::JobControl& jobs_;
    QTimer timer_;
    bool unloaded_ = false;
    bool endRequested_ = false;
    bool settingsWritten_ = false;
};

// The end of the session (the session manager's request, SIGTERM, SIGHUP, SIGINT), the window
// manager's close while a modal window is open and the main window destroyed by another X
// client end the program through life.RequestEnd(), as Exit does. A signal while the end
// waits for a job ends the program at once, as the signal does by default (the settings
// were written when the end was first asked for). The handlers live as long as the window.
void EndWithTheSession(MainWindowLife& life);

}  // namespace brimlet::app
