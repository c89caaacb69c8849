#pragma once

// Answers a modal window from inside its own event loop: polls for the active modal widget
// and runs an action on it once. Past the deadline it stops waiting for the action and
// hides any modal window that shows up, so a test fails instead of hanging.

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> act, int deadlineMs = 5000)
        : act_(std::move(act)), deadline_(deadlineMs) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !answered_ && !deadline_.hasExpired()) {
                answered_ = true;
                act_(modal);
            } else if (modal && deadline_.hasExpired()) {
                hidAny_ = true;
                modal->hide();
            }
        });
        poll_.start(10);
    }

    bool answered() const { return answered_; }
    // A modal window was open past the deadline and was hidden: it was not the one answered,
    // or the answer did not close it.
    bool hidAny() const { return hidAny_; }

private:
    std::function<void(QWidget*)> act_;
    QDeadlineTimer deadline_;
    QTimer poll_;
    bool answered_ = false;
    bool hidAny_ = false;
};
