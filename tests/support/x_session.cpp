/*
 * Starts an Xvfb server as a child process and works with windows on it by running xdotool, xprop
 * and xwininfo and parsing what they print. start() has to succeed first: it fills display_, which
 * run() and programEnvironment() pass on as DISPLAY. Window and pointer questions go through
 * run(), so a tool that hangs fails the test there and its caller parses an empty string. Nothing
 * about windows or the pointer is cached.
 */
#include "support/x_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace testsupport {

// SIGTERM lets Xvfb remove its lock and socket; QProcess's own destructor would kill it outright.
XSession::~XSession() {
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        xvfb_.waitForFinished();
    }
}

QString XSession::skipReason() {
    for (const char* program : {"Xvfb", "xprop", "xwininfo", "xdotool"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QString("%1 is not installed").arg(program);
    }
    return QString();
}

bool XSession::start() {
    // Xvfb picks a free display and writes its number to the given descriptor (1).
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!xvfb_.waitForStarted())
        return false;
    // The comma expression drops the result of waitForReadyRead(), so only a complete line ends
    // the wait. Without that, "9" could be read out of an arriving "99".
    if (!waitUntil([&] { return xvfb_.canReadLine() || (xvfb_.waitForReadyRead(50), false); }))
        return false;
    display_ = ":" + QString::fromUtf8(xvfb_.readLine()).trimmed();
    return true;
}

QProcessEnvironment XSession::programEnvironment(const QString& scratch, const QString& config,
                                                 const QString& drives) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display_);
    env.insert("XDG_CONFIG_HOME", config);
    const QString runtime = scratch + "/run";
    QDir().mkpath(runtime);
    // Qt warns about a runtime folder that others can access, and mkpath() leaves the mode to the
    // umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("BRIMLET_DRIVES", drives);
    // The text is flushed when supp is destroyed on return, before the caller can start a program
    // with this environment.
    QFile supp(scratch + "/lsan.supp");
    if (supp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        supp.write("leak:libdbus-1.so\n");
    env.insert("LSAN_OPTIONS", "suppressions=" + supp.fileName());
    return env;
}

QString XSession::run(const QString& program, const QStringList& arguments) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // Also false when the program could not start, so that fails the test too. The exit status is
    // not looked at.
    if (!p.waitForFinished(kWaitMs)) {
        // A command that hangs would otherwise let the test go on as if it had acted.
        p.kill();
        p.waitForFinished();
        const QString what = program + ' ' + arguments.join(' ');
        // qFail() records the failure but does not leave the test function.
        QTest::qFail(qPrintable(what + " did not end within " + QString::number(kWaitMs) + " ms"),
                     __FILE__, __LINE__);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QPoint XSession::pointer() const {
    // "x:153 y:181 screen:0 window:..."
    QPoint at(-1, -1);
    for (const QString& field : xdotool({"getmouselocation"}).split(' ', Qt::SkipEmptyParts)) {
        if (field.startsWith("x:"))
            at.setX(field.mid(2).toInt());
        if (field.startsWith("y:"))
            at.setY(field.mid(2).toInt());
    }
    return at;
}

void XSession::moveTo(QPoint at) const {
    // --sync waits for the pointer to move, which it never does when it is there already.
    if (pointer() == at)
        return;
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

QStringList XSession::windowsNamed(const QString& pattern) const {
    return xdotool({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts);
}

QString XSession::waitForWindow(const QString& pattern) const {
    QDeadlineTimer deadline(kWaitMs);
    QString id;
    // value(0) turns an empty list into an empty id. The deadline is checked only between
    // searches.
    while ((id = windowsNamed(pattern).value(0)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    return id;
}

QByteArray XSession::visibleWindows() const {
    QStringList names;
    for (const QString& id : windowsNamed("."))
        names << id + ' ' + netWmName(id);
    return names.join(", ").toUtf8();
}

QString XSession::netWmName(const QString& id) const {
    const QString out = run("xprop", {"-id", id, "-notype", "_NET_WM_NAME"}).trimmed();
    static const QRegularExpression value(QStringLiteral("^_NET_WM_NAME = \"(.*)\"$"));
    const QRegularExpressionMatch m = value.match(out);
    // The greedy match runs to the last quote, so the title say "hi", printed as "say \"hi\"", is
    // captured whole and then unescaped. Output without a value comes back in angle brackets.
    QString name = m.hasMatch() ? m.captured(1) : "<" + out + ">";
    name.replace("\\\"", "\"").replace("\\\\", "\\");
    return name;
}

// A coordinate whose line is missing stays 0.
QPoint XSession::originOf(const QString& id) const {
    // xwininfo gives the window's own top left also when a window manager has put it in a
    // frame (xdotool's geometry is then off by the frame's offset).
    QPoint origin;
    const QStringList lines = run("xwininfo", {"-id", id}).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith("Absolute upper-left X:"))
            origin.setX(t.section(':', 1).trimmed().toInt());
        if (t.startsWith("Absolute upper-left Y:"))
            origin.setY(t.section(':', 1).trimmed().toInt());
    }
    return origin;
}

void XSession::click(QPoint at, int button, int repeat) const {
    moveTo(at);
    xdotool({"click", "--repeat", QString::number(repeat), QString::number(button)});
}

// The release must land outside the button: one spanning y 100 to 130, pressed at 115, is let go
// at 155.
void XSession::focusByMouse(QPoint at) const {
    moveTo(at);
    xdotool({"mousedown", "1"});
    moveTo(at + QPoint(0, 40));
    xdotool({"mouseup", "1"});
}

// The condition is tested before the deadline, so it runs at least once and again after the last
// pause: with 120 ms, at about 0, 50, 100 and 150. qWait() keeps this process's events going
// meanwhile.
bool XSession::waitUntil(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

}  // namespace testsupport
