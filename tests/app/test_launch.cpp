// The launch sequence: the first start shows the main window, a second start hands over
// to it and ends without a window.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include "app/launch.h"
#include "gui/screen_pointer.h"
#include "helpers/process_values.h"
#include "platform/single_instance.h"
#include "ui/main_window.h"

class TestLaunch : public QObject {
    Q_OBJECT

    QProcessEnvironment envFor(const QString& config) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "brimlet.launch.info=true");
        return env;
    }

    // Starts the program (as the given user), ends it with SIGTERM once its window is up,
    // and gives what it wrote on standard error.
    static QByteArray runUntilTerminated(const QProcessEnvironment& env, uid_t uid = ::getuid(),
                                         gid_t gid = ::getgid()) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory("/");
        if (uid != ::getuid()) {
            p.setChildProcessModifier([uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(127);
            });
        }
        p.setReadChannel(QProcess::StandardError);
        p.start(BRIMLET_EXE, {});
        if (!p.waitForStarted())
            return "not started";
        QByteArray errors;
        while (!errors.contains("window shown") && p.waitForReadyRead(10000))
            errors += p.readAllStandardError();
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(10000))
            p.kill();
        return errors + p.readAllStandardError();
    }

private slots:
    void firstStartShowsTheWindow() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        brimlet::platform::SingleInstance instance;
        auto window = brimlet::app::Launch(instance);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), brimlet::helpers::Process().AppTitle);
        QCOMPARE(brimlet::helpers::Process().CrLf, QString("\r\n"));
        // The hourglass is gone, with nothing left stacked.
        QCOMPARE(brimlet::platform::ScreenPointer(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void secondStartHandsOver() {
        QTemporaryDir config;
        QProcess first, second;
        first.setProcessEnvironment(envFor(config.path()));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(BRIMLET_EXE, {});
        QVERIFY(first.waitForStarted());
        // Wait until the first copy listens.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString name = brimlet::platform::SingleInstance::serverName();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(name);
                return probe.waitForConnected(100);
            }(),
            10000);

        second.setProcessEnvironment(envFor(config.path()));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(BRIMLET_EXE, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("handed over to the running copy"));

        QByteArray firstOutput;
        QTRY_VERIFY_WITH_TIMEOUT(
            (firstOutput += first.readAll()).contains("activated by a second start"), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    // SIGTERM and SIGHUP while idle end the program through its unload handling: status 0
    // and the settings written.
    void terminationSignalWhileIdle_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalWhileIdle() {
        QFETCH(int, signalNumber);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(envFor(config.path()));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(BRIMLET_EXE, {});
        QVERIFY(p.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += p.readAll()).contains("window shown"), 10000);
        ::kill(pid_t(p.processId()), signalNumber);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QFile ini(config.path() + "/brimlet/BRIMLET.INI");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("SelectMode=1"));
    }

    // Settings that cannot be saved: one line on standard error names the file and the
    // system's reason, and nothing is written in its place.
    void settingsThatCannotBeSavedAreReported() {
        QTemporaryDir config;
        const QString ini = config.path() + "/brimlet/BRIMLET.INI";
        QVERIFY(QDir().mkpath(ini));  // a folder where the file should be
        QProcessEnvironment env = envFor(config.path());
        env.insert("HOME", "relative/home");
        const QByteArray errors = runUntilTerminated(env);
        QCOMPARE(errors.count("brimlet: the settings could not be saved"), 1);
        QVERIFY2(errors.contains("brimlet: the settings could not be saved to " +
                                 QFile::encodeName(ini) + ": Is a directory\n"),
                 errors.constData());
        QVERIFY(QFileInfo(ini).isDir());
    }

    // HOME unset: the home folder is the password database's, never "/". As a user who may
    // not write there (nobody, whose home does not exist), the settings cannot be saved, and
    // the line names the file in that home.
    void homeUnsetTakesThePasswordDatabasesHome() {
        if (::geteuid() != 0)
            QSKIP("needs root to start the program as another user");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const QByteArray ini = QByteArray(nobody->pw_dir) + "/.config/brimlet/BRIMLET.INI";
        if (QFileInfo::exists(QString::fromLocal8Bit(nobody->pw_dir)))
            QSKIP("nobody's home exists here");
        QVERIFY(!QFileInfo::exists("/.config/brimlet"));
        QTemporaryDir runtime;
        QVERIFY(::chown(QFile::encodeName(runtime.path()).constData(), nobody->pw_uid,
                        nobody->pw_gid) == 0);
        QProcessEnvironment env = envFor(QString());
        env.remove("XDG_CONFIG_HOME");
        env.remove("HOME");
        env.remove("BRIMLET_DRIVES");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        const QByteArray errors = runUntilTerminated(env, nobody->pw_uid, nobody->pw_gid);
        QCOMPARE(errors.count("brimlet: the settings could not be saved"), 1);
        QVERIFY2(errors.contains("brimlet: the settings could not be saved to " + ini +
                                 ": No such file or directory\n"),
                 errors.constData());
        QVERIFY(!QFileInfo::exists("/.config/brimlet"));
    }

    void separateHomesDoNotMeet() {
        QTemporaryDir configA, configB;
        QProcess a, b;
        a.setProcessEnvironment(envFor(configA.path()));
        b.setProcessEnvironment(envFor(configB.path()));
        a.start(BRIMLET_EXE, {});
        QVERIFY(a.waitForStarted());
        b.start(BRIMLET_EXE, {});
        QVERIFY(b.waitForStarted());
        // Both keep running: neither handed over to the other.
        QVERIFY(!b.waitForFinished(1500));
        QCOMPARE(a.state(), QProcess::Running);
        a.kill();
        b.kill();
        a.waitForFinished();
        b.waitForFinished();
    }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
