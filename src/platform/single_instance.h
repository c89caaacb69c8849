#pragma once

// The previous-instance check: the first copy of the program listens on a per-user local
// socket; a later copy finds it there, hands over its request (the file it was given and its
// activation token) and ends.
//
// The socket lives in a folder of the user's own and is made for its owner only; a socket of
// the name that another user made is never spoken to. The first copy still reads every request as
// outside input: one request per connection, at most kMaxRequestBytes, in this form (LF line ends):
//
//   brimlet-start 1
//   file <the file, UTF-8, percent-encoded>          (each of the three lines optional,
//   activation-token <XDG_ACTIVATION_TOKEN>           at most once, in any order)
//   startup-id <DESKTOP_STARTUP_ID>
//   <an empty line>
//
// and answers "ok" to a request it takes. Anything else is dropped without an answer. The
// single line "activate" (what earlier builds send) is a request without a file.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace brimlet::platform {

// What a later start asks of the running copy.
struct StartRequest {
    QString file;                // the later start's file (empty: none)
    QByteArray activationToken;  // its XDG_ACTIVATION_TOKEN (Wayland), if it had one
    QByteArray startupId;        // its DESKTOP_STARTUP_ID (X11 startup notification)

    bool operator==(const StartRequest&) const = default;
};

inline constexpr qsizetype kMaxRequestBytes = 16 * 1024;
inline constexpr qsizetype kMaxRequestFileBytes = 4096;  // PATH_MAX, as UTF-8
inline constexpr qsizetype kMaxRequestTokenBytes = 1024;

// The request as it goes over the socket. A file or token that the form cannot carry (too
// long, a NUL, a token of other than printable ASCII) is left out.
QByteArray EncodeStartRequest(const StartRequest& request);
// A whole request as received (up to and with its empty line); nothing when it is not one.
std::optional<StartRequest> DecodeStartRequest(QByteArrayView bytes);

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first copy and now listens for later ones. False: another copy
    // answered and has been handed the request; this copy should end.
    bool claim(const StartRequest& request = {});

    // The socket's path: in the user's private runtime folder (PrivateRuntimeDirectory), its
    // name from the user and the native Windows directory, so that separate homes
    // (XDG_CONFIG_HOME) never meet. Empty when there is no private folder.
    static QString serverName();

signals:
    // A later copy was started (first copy only); emitted from the event loop, after the
    // later copy has had its answer.
    void activateRequested(const brimlet::platform::StartRequest& request);

private:
    bool askRunningCopy(const QString& name, const QByteArray& request);
    void onNewConnection();
    void onRequest(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};

}  // namespace brimlet::platform
