#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/windows_dir.h"

namespace brimlet::platform {

namespace {

constexpr QByteArrayView kActivate = "activate\n";
constexpr QByteArrayView kDone = "ok\n";
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 2000;
constexpr int kLockMs = 5000;

QByteArray userName() {
    if (const passwd* pw = getpwuid(getuid()))
        return QByteArray(pw->pw_name);
    return QByteArray::number(qulonglong(getuid()));
}

// The temporary folder is shared: a socket of this name that another user made is not this
// user's copy, and is neither spoken to nor removed.
bool ownedByAnotherUser(const QString& name) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(QDir::tempPath() + '/' + name);
    return ::lstat(path.constData(), &st) == 0 && st.st_uid != ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(userName());
    hash.addData(QByteArrayView("\n"));
    hash.addData(WindowsDirectoryNative().toUtf8());
    return "brimlet-" + QString::fromLatin1(hash.result().toHex().left(24));
}

bool SingleInstance::askRunningCopy(const QString& name) {
    if (ownedByAnotherUser(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kActivate.data(), kActivate.size());
    socket.waitForBytesWritten(kConnectMs);
    // Wait for the first copy to confirm, so that it has the request before this copy ends.
    // A copy that holds the socket but does not answer still counts as running.
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(kReplyMs))
        reply += socket.readAll();
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim() {
    if (server_)
        return true;
    const QString name = serverName();
    if (askRunningCopy(name))
        return false;

    // Two copies started at the same moment both find no server. The lock lets one of them
    // listen (or clear a server left behind by a copy that crashed) while the other waits,
    // then finds the winner's server.
    QLockFile lock(QDir::tempPath() + '/' + name + ".lock");
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(kLockMs);
    if (askRunningCopy(name))
        return false;

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = server->listen(name);
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file nobody answers on: left behind by a copy that ended abnormally.
        if (!locked && askRunningCopy(name))
            return false;
        if (ownedByAnotherUser(name)) {
            qWarning("brimlet: %s belongs to another user; running without it",
                     qPrintable(QDir::tempPath() + '/' + name));
            return true;
        }
        QLocalServer::removeServer(name);
        listening = server->listen(name);
    }
    if (!listening) {
        // No socket can be had (odd temp folder); run as the only copy without one.
        qWarning("brimlet: cannot listen for later starts: %s", qPrintable(server->errorString()));
        return true;
    }
    server_ = server.release();
    server_->setParent(this);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
        if (socket->bytesAvailable() > 0)
            onRequest(socket);
    }
}

void SingleInstance::onRequest(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64)
            socket->abort();  // not one of ours
        return;
    }
    const QByteArray line = socket->readLine();
    if (line == kActivate) {
        socket->write(kDone.data(), kDone.size());
        socket->flush();
        emit activateRequested();
    }
    socket->disconnectFromServer();
}

}  // namespace brimlet::platform
