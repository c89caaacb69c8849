#pragma once

// The previous-instance check: the first copy of the program listens on a per-user local
// socket; a later copy finds it there, asks it to come to the front and ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace brimlet::platform {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first copy and now listens for later ones. False: another copy
    // answered and has been asked to activate; this copy should end.
    bool claim();

    // The socket name: from the user and the native Windows directory, so that separate
    // homes (XDG_CONFIG_HOME) never meet.
    static QString serverName();

signals:
    // A later copy was started (first copy only).
    void activateRequested();

private:
    bool askRunningCopy(const QString& name);
    void onNewConnection();
    void onRequest(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};

}  // namespace brimlet::platform
