// The previous-instance socket is the user's own: it is made for the owner only, and a
// socket of the same name that belongs to another user (one planted in the shared temporary
// folder) is never spoken to; the copy starting runs on its own instead of handing over.
// A socket left by a copy that crashed is covered by test_single_instance.
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/single_instance.h"

using brimlet::platform::SingleInstance;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

}  // namespace

class TestInstanceSocket : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    void useHome(const QString& home) {
        qputenv("XDG_CONFIG_HOME", (tmp_.path() + '/' + home).toUtf8());
    }
    static QString socketPath() { return QDir::tempPath() + '/' + SingleInstance::serverName(); }

private slots:
    void socketIsTheOwnersOnly() {
        useHome("own");
        SingleInstance instance;
        QVERIFY(instance.claim());
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void anotherUsersSocketIsNotReached() {
        if (::geteuid() != 0)
            QSKIP("needs root to give a socket to another user");
        useHome("planted");
        // Another user's server under this user's name, answering like a first copy.
        QLocalServer::removeServer(SingleInstance::serverName());
        QLocalServer planted;
        QVERIFY(planted.listen(SingleInstance::serverName()));
        QVERIFY(::chown(QFile::encodeName(socketPath()).constData(), kOtherUser, kOtherUser) == 0);
        int reached = 0;
        connect(&planted, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* s = planted.nextPendingConnection()) {
                ++reached;
                s->write("ok\n");
                s->flush();
            }
        });

        QProcess probe;
        probe.setProgram(QCoreApplication::applicationDirPath() + "/instance_probe");
        probe.start();
        QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine() || probe.state() == QProcess::NotRunning,
                                 15000);
        const QByteArray line = probe.readLine().trimmed();
        probe.kill();
        probe.waitForFinished();
        QCOMPARE(reached, 0);
        QCOMPARE(line, QByteArray("first"));
        // The name is now either still the other user's socket (a user who may not replace
        // it) or this copy's own, owner only (root may replace it).
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
        if (st.st_uid == ::getuid())
            QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

QTEST_GUILESS_MAIN(TestInstanceSocket)
#include "test_instance_socket.moc"
