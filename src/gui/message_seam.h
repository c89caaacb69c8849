#pragma once

// The message boxes over Qt Widgets: the one way the program shows a message box or asks
// for a confirmation (every layer asks through ShowMessage, platform/message_box.h). Tests
// answer the boxes through a MessageSeamScope instead of a person.

#include <functional>
#include <vector>

#include "platform/message_box.h"

class QWidget;

namespace brimlet::platform {

// The warning beep.
void Beep();
// How many times Beep has sounded in this process.
int BeepCount();

// The message boxes over Qt Widgets, the service that ShowMessage (platform/message_box.h)
// uses once installed (gui/widget_services.h). It beeps, then shows a modal box: the Stop
// icon as a critical box, OK or OK and Cancel, OK the default. Esc and closing the box
// answer Cancel (OK when OK is the only button).
class WidgetMessageBoxes : public MessageBoxService {
public:
    MessageAnswer show(QWidget* owner, const MessageRequest& request) override;
};

// The end of the program over its main window: the boxes open over it or over a window it
// owns are answered at once as Esc answers them (Cancel, or OK where OK is the only button),
// and from now on a box asked for there is not shown, sounds no beep and gets that answer.
void EndModalWindows(QWidget* mainWindow);
// True once EndModalWindows has run for the main window that `widget` is or belongs to.
bool ModalWindowsEnded(const QWidget* widget);

// While it lives, the boxes over widgets still beep, but every request is handed to
// `answer` instead of showing a box, and recorded. Scopes nest: the previous one is in force again
// after.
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
    friend class WidgetMessageBoxes;

    Answer answer_;
    std::vector<MessageRequest> shown_;
    int beepsBefore_;
    MessageSeamScope* previous_;
};

}  // namespace brimlet::platform
