// The previous-instance socket is the user's own: it lives in a folder no other user can
// write to ($XDG_RUNTIME_DIR when it is private, else "run" in the settings folder), it is
// made for the owner only, and a socket of its name that belongs to another user is never
// spoken to. What another user puts in the shared temporary folder no longer matters.
// A socket left by a copy that crashed is covered by test_single_instance.
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/single_instance.h"

using brimlet::platform::SingleInstance;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr int kWaitMs = 15000;

struct stat statOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

bool giveAway(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

}  // namespace

class TestInstanceSocket : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString config_, runtime_;
    int rows_ = 0;
    std::vector<std::unique_ptr<QProcess>> probes_;

    QString settingsFolder() const { return config_ + "/brimlet"; }
    QString fallback() const { return settingsFolder() + "/run"; }

    // A fresh settings folder and a private runtime folder, in this process and its probes
    // (with short names: a socket's path has room for 107 bytes).
    void freshHome(const QString& name) {
        config_ = tmp_.path() + '/' + name + "/cfg";
        runtime_ = tmp_.path() + '/' + name + "/rt";
        QVERIFY(QDir().mkpath(settingsFolder()));
        QVERIFY(QDir().mkpath(runtime_));
        QVERIFY(QFile::setPermissions(runtime_,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_CONFIG_HOME", config_.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime_.toUtf8());
    }

    QProcess* startProbe() {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p->setProgram(QCoreApplication::applicationDirPath() + "/instance_probe");
        p->start();
        probes_.push_back(std::move(p));
        return probes_.back().get();
    }

    static QByteArray nextLine(QProcess* p) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(kWaitMs))
                break;
        }
        return p->readLine().trimmed();
    }

    // A first start, then a second one that hands over to it: single instance works, and
    // neither copy has anything to complain about.
    void checkSingleInstanceWorks() {
        QProcess* first = startProbe();
        QCOMPARE(nextLine(first), QByteArray("first"));
        QProcess* second = startProbe();
        QCOMPARE(nextLine(second), QByteArray("second"));
        QCOMPARE(nextLine(first), QByteArray("activated"));
        QVERIFY(first->waitForFinished(kWaitMs));
        QVERIFY(second->waitForFinished(kWaitMs));
        QCOMPARE(first->readAllStandardError(), QByteArray());
        QCOMPARE(second->readAllStandardError(), QByteArray());
    }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void cleanup() {
        for (auto& p : probes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
        probes_.clear();
    }

    void socketIsTheOwnersOnly() {
        freshHome("own");
        QCOMPARE(QFileInfo(SingleInstance::serverName()).path(), runtime_);
        SingleInstance instance;
        QVERIFY(instance.claim());
        const struct stat st = statOf(SingleInstance::serverName());
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void anotherUsersSocketIsNotReached() {
        if (::geteuid() != 0)
            QSKIP("needs root to give a socket to another user");
        freshHome("planted");
        const QString name = SingleInstance::serverName();
        // Another user's server under this user's name, answering like a first copy.
        QLocalServer planted;
        QVERIFY(planted.listen(name));
        QVERIFY(giveAway(name));
        int reached = 0;
        connect(&planted, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* s = planted.nextPendingConnection()) {
                ++reached;
                s->write("ok\n");
                s->flush();
            }
        });
        QProcess* probe = startProbe();
        QTRY_VERIFY_WITH_TIMEOUT(probe->canReadLine() || probe->state() == QProcess::NotRunning,
                                 kWaitMs);
        QCOMPARE(probe->readLine().trimmed(), QByteArray("first"));
        QCOMPARE(reached, 0);
        // The name is now either still the other user's socket (a user who may not replace
        // it) or this copy's own, owner only (root may replace it).
        const struct stat st = statOf(name);
        if (st.st_uid == ::getuid())
            QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // What earlier builds used: a name in the shared temporary folder, a socket and a lock
    // file there that another user could make first (the start then waited for the lock and
    // ran without the socket). Now nothing there is looked at.
    void oldTemporaryNameTakenByAnotherUser() {
        if (::geteuid() != 0)
            QSKIP("needs root to give files to another user");
        freshHome("squatted");
        const QString oldName =
            QDir::tempPath() + '/' + QFileInfo(SingleInstance::serverName()).fileName();
        QLocalServer::removeServer(oldName);
        QLocalServer planted;
        QVERIFY(planted.listen(oldName));
        QVERIFY(giveAway(oldName));
        QFile lock(oldName + ".lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("1\nbrimlet\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        QVERIFY(giveAway(lock.fileName()));
        int reached = 0;
        connect(&planted, &QLocalServer::newConnection, this, [&] { ++reached; });

        checkSingleInstanceWorks();
        QCOMPARE(reached, 0);
        QCOMPARE(statOf(oldName).st_uid, kOtherUser);
        QCOMPARE(statOf(lock.fileName()).st_uid, kOtherUser);
        planted.close();
        QFile::remove(oldName);
        QFile::remove(lock.fileName());
    }

    // XDG_RUNTIME_DIR is used only when it is a private folder of the user's own; otherwise
    // the socket goes to "run" in the settings folder, made 0700.
    void runtimeFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << "private" << true;
        QTest::newRow("unset") << "unset" << false;
        QTest::newRow("relative") << "relative" << false;
        QTest::newRow("open to others") << "mode 0755" << false;
        QTest::newRow("a symbolic link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's") << "other user" << false;
    }
    void runtimeFolder() {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        freshHome("r" + QString::number(++rows_));
        const QByteArray path = QFile::encodeName(runtime_);
        if (kind == "unset") {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (kind == "relative") {
            QVERIFY(QDir::setCurrent(QFileInfo(runtime_).path()));
            qputenv("XDG_RUNTIME_DIR", "rt");
        } else if (kind == "mode 0755") {
            QCOMPARE(::chmod(path.constData(), 0755), 0);
        } else if (kind == "link") {
            const QString link = runtime_ + "-link";
            QVERIFY(QFile::link(runtime_, link));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
        } else if (kind == "file") {
            QVERIFY(QDir(runtime_).removeRecursively());
            QFile file(runtime_);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "other user") {
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QVERIFY(giveAway(runtime_));
        }
        const QString name = SingleInstance::serverName();
        QCOMPARE(QFileInfo(name).path(), used ? runtime_ : fallback());
        const struct stat st = statOf(QFileInfo(name).path());
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 07777), 0700);
        checkSingleInstanceWorks();
    }

    // The fallback folder is never taken as it is found unless it is the user's own private
    // directory: one of the user's with another mode gets 0700; a link or something else is
    // not used, and the copy runs without a socket (and says so).
    void fallbackFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("the user's, open to others") << "mode 0755" << true;
        QTest::newRow("a symbolic link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's") << "other user" << false;
    }
    void fallbackFolder() {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        freshHome("f" + QString::number(++rows_));
        qunsetenv("XDG_RUNTIME_DIR");
        const QByteArray path = QFile::encodeName(fallback());
        if (kind == "mode 0755") {
            QCOMPARE(::mkdir(path.constData(), 0755), 0);
        } else if (kind == "link") {
            QVERIFY(QFile::link(runtime_, fallback()));  // runtime_ is private, and ours
        } else if (kind == "file") {
            QFile file(fallback());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "other user") {
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
            QVERIFY(giveAway(fallback()));
        }
        const QString name = SingleInstance::serverName();
        QCOMPARE(name.isEmpty(), !used);
        if (used) {
            QCOMPARE(int(statOf(fallback()).st_mode & 07777), 0700);
            checkSingleInstanceWorks();
            return;
        }
        QProcess* probe = startProbe();
        QCOMPARE(nextLine(probe), QByteArray("first"));
        QVERIFY(probe->readAllStandardError().contains("no private folder"));
        QCOMPARE(QDir(runtime_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestInstanceSocket)
#include "test_instance_socket.moc"
