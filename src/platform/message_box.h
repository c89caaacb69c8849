#pragma once

// Message boxes as the layers without widgets ask for them, like MessageBox with an owner
// window: the request, the answer, and the service that shows the box (implemented over Qt
// Widgets in gui/message_seam.h).
//
// The service is process-wide, as MessageBox is: the program installs its one service once
// at its launch (app/launch.cpp), before anything can ask for a box. Without one installed
// no box can be shown; a request then gets the answer Esc would give (Cancel, or OK where
// OK is the only button).

#include <QString>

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

// The answer of Esc: Cancel, or OK where OK is the only button.
MessageAnswer EscapeAnswer(const MessageRequest& request);

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // A modal box over `owner` (the box's owner window; none: a box of its own), answered
    // by the user.
    virtual MessageAnswer show(QWidget* owner, const MessageRequest& request) = 0;
};

// Makes `service` the one that ShowMessage uses (none: no box is shown) and returns the
// one installed before. The service must outlive its installation.
MessageBoxService* InstallMessageBoxes(MessageBoxService* service);

// The box through the installed service, or EscapeAnswer when none is installed.
MessageAnswer ShowMessage(QWidget* owner, const MessageRequest& request);

}  // namespace brimlet::platform
