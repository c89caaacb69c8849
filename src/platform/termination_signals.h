#pragma once

// SIGTERM, SIGHUP and SIGINT as a Qt signal: the handler only writes the signal's number
// into a pipe, and the event loop turns it into terminationRequested(), so that the program
// ends through its normal unload handling (settings written) instead of being cut off.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace brimlet::platform {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time (the handler writes into its pipe).
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process at once as the signal does by default (the handlers are taken away
    // and the signal raised again): for a signal that must not wait for the normal end.
    void endNow(int signalNumber);

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brimlet::platform
