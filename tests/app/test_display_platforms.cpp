// The real program on the display servers a desktop may give it: a session that asks Qt for
// Wayland where there is no compositor (or no Wayland plugin) still gets its window on X11,
// and under a real Wayland compositor (weston, headless) the window comes up on Wayland.
// Each start ends on SIGTERM with status 0.
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include "support/x_session.h"

namespace {

constexpr int kWaitMs = 20000;  // a limit for a slow machine, never a measure

// A private runtime folder, as a session gives one (0700).
QString makeRuntime(const QTemporaryDir& scratch) {
    const QString runtime = scratch.path() + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}

QProcessEnvironment baseEnvironment(const QTemporaryDir& scratch) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", scratch.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", makeRuntime(scratch));
    env.insert("BRIMLET_DRIVES", "C=" + scratch.path());
    env.insert("QT_LOGGING_RULES", "brimlet.launch.info=true");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Qt's X11 plugin keeps a D-Bus buffer to the end; a sanitized build's leak check would
    // count it.
    QFile supp(scratch.path() + "/lsan.supp");
    if (supp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        supp.write("leak:libdbus-1.so\n");
    env.insert("LSAN_OPTIONS", "suppressions=" + supp.fileName());
    return env;
}

// Starts brimlet, waits for "window shown on PLATFORM", then ends it with SIGTERM.
void showAndEnd(const QProcessEnvironment& env, const QString& platform) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(BRIMLET_EXE, {});
    QVERIFY(p.waitForStarted());
    QByteArray output;
    const QByteArray shown = "window shown on " + platform.toUtf8();
    QTRY_VERIFY2_WITH_TIMEOUT((output += p.readAll()).contains(shown), output.constData(), kWaitMs);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY2(p.waitForFinished(kWaitMs), output.constData());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland-generic.so*"}).isEmpty();
}

}  // namespace

class TestDisplayPlatforms : public QObject {
    Q_OBJECT

private slots:
    void waylandAskedWithoutCompositorFallsBackToX11() {
        if (const QString why = testsupport::XSession::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        testsupport::XSession x;
        QVERIFY(x.start());
        QTemporaryDir scratch;
        QProcessEnvironment env = baseEnvironment(scratch);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DISPLAY", "brimlet-no-compositor");
        env.insert("DISPLAY", x.display());
        showAndEnd(env, "xcb");
    }

    void startsOnWayland() {
        const QString weston = QStandardPaths::findExecutable("weston");
        if (weston.isEmpty())
            QSKIP("weston is not installed (Debian package weston): no Wayland compositor");
        if (!waylandPluginInstalled())
            QSKIP("Qt's Wayland plugin is not installed (Debian package qt6-wayland)");
        QTemporaryDir scratch;
        QProcessEnvironment env = baseEnvironment(scratch);
        const QString runtime = env.value("XDG_RUNTIME_DIR");
        QProcess compositor;
        QProcessEnvironment westonEnv = env;
        compositor.setProcessEnvironment(westonEnv);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start(weston, {"--backend=headless-backend.so", "--socket=brimlet-test",
                                  "--idle-time=0", "--width=1024", "--height=768"});
        QVERIFY(compositor.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(runtime + "/brimlet-test"),
                                  compositor.readAll().constData(), kWaitMs);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DISPLAY", "brimlet-test");
        // A sanitized build's leak check would count what libwayland-client and the graphics
        // driver Qt loads for Wayland (unloaded before the check, so unnamed) keep to the end.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        showAndEnd(env, "wayland");
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(kWaitMs));
    }
};

QTEST_MAIN(TestDisplayPlatforms)
#include "test_display_platforms.moc"
