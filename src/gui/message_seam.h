#pragma once

// The one way the program shows a message box or asks for a confirmation. Tests answer the
// boxes through a MessageSeamScope instead of a person.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace brimlet::platform {

enum class MessageIcon { Stop, Question };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

struct MessageRequest {
    QString title;
    QString text;  // CR LF (or LF) breaks lines
    MessageIcon icon = MessageIcon::Stop;
    MessageButtons buttons = MessageButtons::Ok;
};

// The warning beep.
void Beep();
// How many times Beep has sounded in this process.
int BeepCount();

// Beeps, then shows a modal box: the Stop icon as a critical box, OK or OK and Cancel, OK
// the default. Esc and closing the box answer Cancel (OK when OK is the only button).
MessageAnswer ShowMessage(QWidget* parent, const MessageRequest& request);

// The end of the program over its main window: the boxes open over it or over a window it
// owns are answered at once as Esc answers them (Cancel, or OK where OK is the only button),
// and from now on a box asked for there is not shown, sounds no beep and gets that answer.
void EndModalWindows(QWidget* mainWindow);
// True once EndModalWindows has run for the main window that `widget` is or belongs to.
bool ModalWindowsEnded(const QWidget* widget);

// While it lives, ShowMessage still beeps but hands every request to `answer` instead of
// showing a box, and records it. Scopes nest: the previous one is in force again after.
class MessageSeamScope {
public:
    using Answer = std::function<MessageAnswer(const MessageRequest&)>;

    explicit MessageSeamScope(Answer answer);
    ~MessageSeamScope();
    MessageSeamScope(const MessageSeamScope&) = delete;
    MessageSeamScope& operator=(const MessageSeamScope&) = delete;

    // The requests answered by this scope, oldest first.
    const std::vector<MessageRequest>& shown() const { return shown_; }
    // The beeps sounded since this scope began.
    int beeps() const { return BeepCount() - beepsBefore_; }

private:
    friend MessageAnswer ShowMessage(QWidget*, const MessageRequest&);

    Answer answer_;
    std::vector<MessageRequest> shown_;
    int beepsBefore_;
    MessageSeamScope* previous_;
};

}  // namespace brimlet::platform
