// The real program on a real X server (Xvfb), driven by keyboard and mouse from outside
// (xdotool) with a cabinet made on the spot: every window's title as the X server has it
// (_NET_WM_NAME, read with xprop) is exactly its caption, and Enter on a focused push button
// presses that button. Skips when Xvfb, xprop or xdotool is missing.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "support/cab_writer.h"

namespace {

const QString kBrimlet = QStringLiteral(BRIMLET_EXE);
const QString kTool = QStringLiteral(BRIMLET_EXTRACT_TOOL);
constexpr int kWaitMs = 15000;

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

}  // namespace

class TestRealWindow : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QProcess xvfb_;
    QProcess brimlet_;
    QString display_;
    QPoint origin_;  // the main window's top left on the screen

    QString c(const QString& rel) const { return root_.path() + '/' + rel; }

    QString tool(const QString& program, const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        if (!p.waitForFinished(kWaitMs))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString xdotool(const QStringList& arguments) { return tool("xdotool", arguments); }

    // The visible windows whose name matches the pattern (xdotool's regular expression).
    QStringList windowsNamed(const QString& pattern) {
        return xdotool({"search", "--onlyvisible", "--name", pattern})
            .split('\n', Qt::SkipEmptyParts);
    }
    // The first window of that name once it is there; empty when none came in time.
    QString waitForWindow(const QString& pattern) {
        QDeadlineTimer deadline(kWaitMs);
        QString id;
        while ((id = windowsNamed(pattern).value(0)).isEmpty() && !deadline.hasExpired())
            QTest::qWait(50);
        return id;
    }
    bool gone(const QString& pattern) { return windowsNamed(pattern).isEmpty(); }
    // True once the condition holds; false when it did not come in time.
    static bool waitUntil(const std::function<bool()>& condition) {
        QDeadlineTimer deadline(kWaitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    // The names of the visible windows, for a failure's message.
    QByteArray visibleWindows() {
        QStringList names;
        for (const QString& id : windowsNamed("."))
            names << id + ' ' + netWmName(id);
        return names.join(", ").toUtf8();
    }

    // What the X server holds as the window's title.
    QString netWmName(const QString& id) {
        const QString out = tool("xprop", {"-id", id, "-notype", "_NET_WM_NAME"}).trimmed();
        static const QRegularExpression value(QStringLiteral("^_NET_WM_NAME = \"(.*)\"$"));
        const QRegularExpressionMatch m = value.match(out);
        QString name = m.hasMatch() ? m.captured(1) : "<" + out + ">";
        name.replace("\\\"", "\"").replace("\\\\", "\\");
        return name;
    }

    void click(QPoint at, int button = 1) {
        const QPoint p = origin_ + at;
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", QString::number(button)});
    }
    // Presses the mouse on a button and lets go beside it: the button has the focus and was
    // not pressed.
    void focusByMouse(QPoint at) {
        const QPoint p = origin_ + at;
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"mousedown", "1"});
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y() + 40)});
        xdotool({"mouseup", "1"});
    }
    void key(const QString& name) { xdotool({"key", name}); }

private slots:
    void initTestCase() {
        for (const char* program : {"Xvfb", "xprop", "xdotool"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed").arg(program)));
        }
        QVERIFY(root_.isValid());
        // Xvfb picks a free display and writes its number to the given descriptor (1).
        xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QVERIFY(xvfb_.waitForStarted());
        QVERIFY(
            waitUntil([&] { return xvfb_.canReadLine() || (xvfb_.waitForReadyRead(50), false); }));
        display_ = ":" + QString::fromUtf8(xvfb_.readLine()).trimmed();

        cabwriter::CabinetLayout layout;
        layout.files.push_back({"readme.txt", "hello\r\n"});
        layout.files.push_back({"setup.ini", "[setup]\r\n"});
        writeFile(c("c/cabs/A.CAB"), QByteArray::fromStdString(cabwriter::buildCabinet(layout)));
        QVERIFY(QDir().mkpath(c("c/lists")));
        QVERIFY(QDir().mkpath(c("c/out")));
        writeFile(c("cfg/brimlet/BRIMLET.INI"),
                  "[Paths]\r\nCABFiles=C:\\cabs\r\nCABListFiles=C:\\lists\r\n"
                  "ExtractTo=C:\\out\r\n[Settings]\r\nShowDOSCab=1\r\n");
        // The cabinet tool waits for a sign, so that the job's windows can be looked at.
        writeFile(c("slow-tool"),
                  "#!/bin/sh\nwhile [ ! -e '" + c("release").toUtf8() +
                      "' ]; do sleep 0.05; done\nexec '" + kTool.toUtf8() + "' \"$@\"\n",
                  true);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display_);
        env.insert("XDG_CONFIG_HOME", c("cfg"));
        env.insert("XDG_RUNTIME_DIR", c("run"));
        env.insert("BRIMLET_DRIVES", "C=" + c("c") + ";Z=/");
        env.insert("BRIMLET_EXTRACT", c("slow-tool"));
        env.insert("PATH", c("no-programs"));  // no file manager: the file-list viewer
        // A sanitized build: the X11 plugin's D-Bus library keeps a buffer to the end, which
        // is not the program's leak.
        writeFile(c("lsan.supp"), "leak:libdbus-1.so\n");
        env.insert("LSAN_OPTIONS", "suppressions=" + c("lsan.supp"));
        QDir().mkpath(c("run"));
        QFile::setPermissions(c("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        brimlet_.setProcessEnvironment(env);
        brimlet_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brimlet_.start(kBrimlet, {});
        QVERIFY(brimlet_.waitForStarted());
    }

    void cleanupTestCase() {
        if (brimlet_.state() != QProcess::NotRunning) {
            brimlet_.kill();
            brimlet_.waitForFinished();
        }
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished();
        }
    }

    // One walk through the program, in order.
    void titlesAndEnterOnTheRealWindow() {
        const QString main = waitForWindow("^Brimlet Extractor$");
        QVERIFY2(!main.isEmpty(), "^Brimlet Extractor$");
        QCOMPARE(netWmName(main), QString("Brimlet Extractor"));
        const QStringList geometry =
            xdotool({"getwindowgeometry", "--shell", main}).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : geometry) {
            if (line.startsWith("X="))
                origin_.setX(line.mid(2).toInt());
            if (line.startsWith("Y="))
                origin_.setY(line.mid(2).toInt());
        }
        xdotool({"windowfocus", "--sync", main});

        // Enter on the focused About button opens the about window.
        focusByMouse({501, 193});
        key("Return");
        const QString about = waitForWindow("About\\.\\.\\.");
        QVERIFY2(!about.isEmpty(), "About\\.\\.\\.");
        QCOMPARE(netWmName(about), QString(" About..."));
        key("Escape");
        QVERIFY2(waitUntil([&] { return gone("About\\.\\.\\."); }), visibleWindows());

        // The file-list viewer (no file manager on the PATH), from the right mouse button.
        click({364, 113}, 3);
        const QString viewer = waitForWindow("^Brimlet$");
        QVERIFY2(!viewer.isEmpty(), "^Brimlet$");
        QCOMPARE(netWmName(viewer), QString("Brimlet"));
        key("Escape");
        QVERIFY2(waitUntil([&] { return gone("^Brimlet$"); }), visibleWindows());

        // A double click on the cabinet asks first, then reads it with the console shown.
        const QPoint cabinet(153 + 30, 67 + 8);
        const QPoint p = origin_ + cabinet;
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", "--repeat", "2", "1"});
        const QString question = waitForWindow("^Brimlet\\.\\.\\.");
        QVERIFY2(!question.isEmpty(), "^Brimlet\\.\\.\\.");
        QCOMPARE(netWmName(question), QString("Brimlet..."));
        xdotool({"windowfocus", "--sync", question});
        key("Return");
        const QString console = waitForWindow("brimrun\\.bat");
        QVERIFY2(!console.isEmpty(), "brimrun\\.bat");
        QCOMPARE(netWmName(console), QString("C:\\lists\\brimrun.bat"));
        const QString progress = waitForWindow("^Brimlet\\.\\.\\.");
        QVERIFY2(!progress.isEmpty(), "^Brimlet\\.\\.\\.");
        QCOMPARE(netWmName(progress), QString("Brimlet..."));
        writeFile(c("release"), "");
        QVERIFY2(waitUntil([&] { return gone("^Brimlet\\.\\.\\.") && gone("brimrun\\.bat"); }),
                 visibleWindows());
        QVERIFY(waitUntil([&] { return QFile::exists(c("c/lists/A.ccf")); }));

        // Enter on the focused Exit button ends the program; the default button (Read, after
        // the click in the file chooser) is not pressed.
        xdotool({"windowfocus", "--sync", main});
        focusByMouse({501, 352});
        key("Return");
        QVERIFY(brimlet_.waitForFinished(kWaitMs));
        QCOMPARE(brimlet_.exitStatus(), QProcess::NormalExit);
        QVERIFY(gone("^Brimlet\\.\\.\\."));
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "test_real_window.moc"
