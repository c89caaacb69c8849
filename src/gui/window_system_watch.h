#pragma once

// What the X server says about a main window that Qt does not pass on:
//
// - the window manager's close (WM_DELETE_WINDOW) while a modal window is open: Qt drops a
//   close of a window that a modal window blocks, so the program would never hear of it;
// - the window destroyed by another X client (XDestroyWindow, as `xdotool windowclose` does):
//   Qt goes on as if the window were still there, and the program would live on unseen.
//
// Both are reported from the event loop, after the X event has been handled. On a platform
// other than X11 no such event comes, and nothing is reported.

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

namespace brimlet::platform {

class WindowSystemWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The X11 atoms of the close request; zero where the program does not run on X11.
    struct Atoms {
        quint32 protocols = 0;     // WM_PROTOCOLS
        quint32 deleteWindow = 0;  // WM_DELETE_WINDOW
    };
    static Atoms X11Atoms();

    // Watches the top-level `window` (it outlives the watch) from now on.
    explicit WindowSystemWatch(QWidget& window, Atoms atoms = X11Atoms(),
                               QObject* parent = nullptr);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The window manager asked the window to close while a modal window was open.
    void closeRequested();
    // The window has been destroyed by someone else.
    void windowGone();

private:
    QWidget& window_;
    Atoms atoms_;
};

}  // namespace brimlet::platform
