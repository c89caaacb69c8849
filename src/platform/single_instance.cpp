#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/runtime_dir.h"
#include "platform/windows_dir.h"

namespace brimlet::platform {

namespace {

constexpr QByteArrayView kLegacyActivate = "activate\n";
constexpr QByteArrayView kHeader = "brimlet-start 1";
constexpr QByteArrayView kDone = "ok\n";
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 2000;
constexpr int kLockMs = 5000;
constexpr int kRequestMs = 5000;  // a connection that sends no whole request is dropped

QByteArray userName() {
    if (const passwd* pw = getpwuid(getuid()))
        return QByteArray(pw->pw_name);
    return QByteArray::number(qulonglong(getuid()));
}

// A socket of this name that another user made (root may put one into any folder) is not
// this user's copy, and is neither spoken to nor removed.
bool ownedByAnotherUser(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::getuid();
}

// What percent-encoding leaves as it is, and '%' itself.
bool isEncodedByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isToken(QByteArrayView token) {
    if (token.isEmpty() || token.size() > kMaxRequestTokenBytes)
        return false;
    for (char c : token) {
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

bool isCarriedFile(const QString& file) {
    const QByteArray utf8 = file.toUtf8();
    return !file.isEmpty() && utf8.size() <= kMaxRequestFileBytes && !utf8.contains('\0');
}

// The file of a request line: strict percent-encoding of UTF-8 without NUL.
std::optional<QString> decodeFile(QByteArrayView encoded) {
    if (encoded.isEmpty() || encoded.size() > 3 * kMaxRequestFileBytes)
        return std::nullopt;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (!isEncodedByte(encoded[i]))
            return std::nullopt;
        if (encoded[i] == '%' && (i + 2 >= encoded.size() || !isHexDigit(encoded[i + 1]) ||
                                  !isHexDigit(encoded[i + 2]))) {
            return std::nullopt;
        }
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toByteArray());
    if (bytes.size() > kMaxRequestFileBytes || bytes.contains('\0'))
        return std::nullopt;
    const QString file = QString::fromUtf8(bytes);
    if (file.toUtf8() != bytes)  // not UTF-8
        return std::nullopt;
    return file;
}

// The length of the request at the start of `bytes`, 0 while it is not whole yet.
qsizetype wholeRequestLength(QByteArrayView bytes) {
    if (bytes.startsWith(kLegacyActivate))
        return kLegacyActivate.size();
    const qsizetype end = QByteArray::fromRawData(bytes.data(), bytes.size()).indexOf("\n\n");
    return end < 0 ? 0 : end + 2;
}

}  // namespace

QByteArray EncodeStartRequest(const StartRequest& request) {
    QByteArray out = kHeader.toByteArray() + '\n';
    if (isCarriedFile(request.file))
        out += "file " + request.file.toUtf8().toPercentEncoding() + '\n';
    if (isToken(request.activationToken))
        out += "activation-token " + request.activationToken + '\n';
    if (isToken(request.startupId))
        out += "startup-id " + request.startupId + '\n';
    return out + '\n';
}

std::optional<StartRequest> DecodeStartRequest(QByteArrayView bytes) {
    if (bytes == kLegacyActivate)
        return StartRequest{};
    if (bytes.size() > kMaxRequestBytes || !bytes.endsWith("\n\n"))
        return std::nullopt;
    const QList<QByteArray> lines =
        QByteArray::fromRawData(bytes.data(), bytes.size() - 2).split('\n');
    if (lines.isEmpty() || lines.front() != kHeader)
        return std::nullopt;
    StartRequest request;
    bool haveFile = false, haveToken = false, haveStartupId = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            return std::nullopt;
        const QByteArrayView key = QByteArrayView(line).first(blank);
        const QByteArrayView value = QByteArrayView(line).sliced(blank + 1);
        if (key == "file" && !haveFile) {
            const std::optional<QString> file = decodeFile(value);
            if (!file)
                return std::nullopt;
            request.file = *file;
            haveFile = true;
        } else if (key == "activation-token" && !haveToken && isToken(value)) {
            request.activationToken = value.toByteArray();
            haveToken = true;
        } else if (key == "startup-id" && !haveStartupId && isToken(value)) {
            request.startupId = value.toByteArray();
            haveStartupId = true;
        } else {
            return std::nullopt;
        }
    }
    return request;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
    // Never a name in the shared temporary folder, which another user could take first.
    const QString dir = PrivateRuntimeDirectory();
    if (dir.isEmpty())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(userName());
    hash.addData(QByteArrayView("\n"));
    hash.addData(WindowsDirectoryNative().toUtf8());
    return dir + "/brimlet-" + QString::fromLatin1(hash.result().toHex().left(24));
}

bool SingleInstance::askRunningCopy(const QString& name, const QByteArray& request) {
    if (ownedByAnotherUser(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(request);
    socket.waitForBytesWritten(kConnectMs);
    // Wait for the first copy to confirm, so that it has the request before this copy ends.
    // A copy that holds the socket but does not answer still counts as running.
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(kReplyMs))
        reply += socket.readAll();
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim(const StartRequest& request) {
    if (server_)
        return true;
    const QString name = serverName();
    if (name.isEmpty()) {
        qWarning(
            "brimlet: no private folder for the single-instance socket (XDG_RUNTIME_DIR, "
            "or run in the settings folder); later starts will not find this copy");
        return true;
    }
    const QByteArray bytes = EncodeStartRequest(request);
    if (askRunningCopy(name, bytes))
        return false;

    // Two copies started at the same moment both find no server. The lock lets one of them
    // listen (or clear a server left behind by a copy that crashed) while the other waits,
    // then finds the winner's server.
    QLockFile lock(name + ".lock");
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(kLockMs);
    if (askRunningCopy(name, bytes))
        return false;

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = server->listen(name);
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file nobody answers on: left behind by a copy that ended abnormally.
        if (!locked && askRunningCopy(name, bytes))
            return false;
        if (ownedByAnotherUser(name)) {
            qWarning("brimlet: %s belongs to another user; running without it", qPrintable(name));
            return true;
        }
        QLocalServer::removeServer(name);
        listening = server->listen(name);
    }
    if (!listening) {
        // No socket can be had (a path too long for a socket); run as the only copy.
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
        QTimer::singleShot(kRequestMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onRequest(socket);
    }
}

void SingleInstance::onRequest(QLocalSocket* socket) {
    // The request stays in the socket's buffer until it is whole.
    const QByteArray pending = socket->peek(kMaxRequestBytes + 1);
    const qsizetype length = wholeRequestLength(pending);
    if (length == 0) {
        if (pending.size() > kMaxRequestBytes)
            socket->abort();  // not one of ours
        return;
    }
    const std::optional<StartRequest> request = DecodeStartRequest(socket->read(length));
    if (!request) {
        socket->abort();
        return;
    }
    socket->write(kDone.data(), kDone.size());
    socket->flush();
    socket->disconnectFromServer();
    // The receiver may run a whole job; the later copy has its answer before that.
    QMetaObject::invokeMethod(
        this, [this, r = *request] { emit activateRequested(r); }, Qt::QueuedConnection);
}

}  // namespace brimlet::platform
