#include "platform/message_box.h"

namespace brimlet::platform {

namespace {

// The installed service. Boxes are asked for on the GUI thread only, as the widgets that
// show them live there.
constinit MessageBoxService* installed = nullptr;

}  // namespace

MessageAnswer EscapeAnswer(const MessageRequest& request) {
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

MessageBoxService* InstallMessageBoxes(MessageBoxService* service) {
    MessageBoxService* before = installed;
    installed = service;
    return before;
}

MessageAnswer ShowMessage(QWidget* owner, const MessageRequest& request) {
    return installed ? installed->show(owner, request) : EscapeAnswer(request);
}

}  // namespace brimlet::platform
