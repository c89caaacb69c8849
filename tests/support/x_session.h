#pragma once

// A real X server (Xvfb) for tests that drive the real program from outside with keyboard and
// mouse (xdotool) and read what the X server holds (xprop), and the real brimlet started on
// it. Tests skip when Xvfb, xprop or xdotool is missing (skipReason()).

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

class XSession {
public:
    static constexpr int kWaitMs = 15000;

    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when the programs are there, else why the test cannot run.
    static QString skipReason();  // Xvfb, xprop (x11-utils), xwininfo, xdotool
    // Starts Xvfb on a free display; false when it did not come up.
    bool start();
    QString display() const { return display_; }

    // The environment for a program on this display: the xcb platform, the given
    // settings folder and drive map, no Wayland; a sanitized build's leak check leaves out
    // the D-Bus library's buffer that Qt's X11 plugin keeps to the end.
    QProcessEnvironment programEnvironment(const QString& scratch, const QString& config,
                                           const QString& drives) const;

    // Runs a program on the display and returns its standard output. A program that does not
    // end within kWaitMs is killed and fails the running test.
    QString run(const QString& program, const QStringList& arguments) const;
    QString xdotool(const QStringList& arguments) const { return run("xdotool", arguments); }

    // The visible windows whose name matches the pattern (xdotool's regular expression).
    QStringList windowsNamed(const QString& pattern) const;
    // The first such window once it is there; empty when none came in time.
    QString waitForWindow(const QString& pattern) const;
    bool gone(const QString& pattern) const { return windowsNamed(pattern).isEmpty(); }
    // The names of the visible windows, for a failure's message.
    QByteArray visibleWindows() const;
    // What the X server holds as the window's title (_NET_WM_NAME).
    QString netWmName(const QString& id) const;
    // The window's top left on the screen.
    QPoint originOf(const QString& id) const;

    // Where the pointer is on the screen; (-1, -1) when xdotool cannot tell.
    QPoint pointer() const;
    // Moves the pointer there and waits until it is.
    void moveTo(QPoint at) const;
    // Mouse and keyboard, at a point of the screen.
    void click(QPoint at, int button = 1, int repeat = 1) const;
    // Presses the mouse on a button and lets go beside it: the button has the focus and was
    // not pressed.
    void focusByMouse(QPoint at) const;
    void key(const QString& name) const { xdotool({"key", name}); }

    // True once the condition holds; false when it did not come in time.
    static bool waitUntil(const std::function<bool()>& condition, int ms = kWaitMs);

private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace testsupport
