/*
 * Turns two kinds of raw xcb event about one window into Qt signals. X11Atoms supplies the atom
 * numbers, the constructor stores them and hooks the object into the application's native event
 * stream, and nativeEventFilter compares what arrives with the window's current id. The signals
 * are queued, so their slots run after the filter has returned, and the filter never consumes an
 * event.
 */
#include "gui/window_system_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace brimlet::platform {

namespace {

constexpr quint8 kSentEventBit = 0x80;  // set in response_type of an event sent by a client

// The 1 asks for existing atoms only: a name nobody has interned gives 0 instead of a new atom, as
// does a failed reply. Each call waits for the server's answer.
quint32 internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, quint16(std::strlen(name)), name);
    // xcb hands out its replies from malloc.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

}  // namespace

WindowSystemWatch::Atoms WindowSystemWatch::X11Atoms() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    return {internAtom(connection, "WM_PROTOCOLS"), internAtom(connection, "WM_DELETE_WINDOW")};
}

WindowSystemWatch::WindowSystemWatch(QWidget& window, Atoms atoms, QObject* parent)
    : QObject(parent), window_(window), atoms_(atoms) {
    // The application object must exist by now. Qt drops the filter by itself when the watch is
    // destroyed.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool WindowSystemWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                          qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    // Unlike winId(), this does not create a native window; it gives 0 while there is none. It is
    // read for each event because Qt may recreate the window under another id.
    const WId id = window_.internalWinId();
    if (!id)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Without the mask a client message sent by another client, 33 + 128 = 161, would match no
    // case.
    switch (event->response_type & ~kSentEventBit) {
        case XCB_DESTROY_NOTIFY:
            if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == id) {
                QMetaObject::invokeMethod(this, &WindowSystemWatch::windowGone,
                                          Qt::QueuedConnection);
            }
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            // Without a modal window Qt delivers the close to the window itself.
            if (atoms_.protocols != 0 && client->window == id && client->format == 32 &&
                client->type == atoms_.protocols && client->data.data32[0] == atoms_.deleteWindow &&
                QGuiApplication::modalWindow()) {
                QMetaObject::invokeMethod(this, &WindowSystemWatch::closeRequested,
                                          Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
    }
    return false;  // Qt handles the event as it would without the watch
}

}  // namespace brimlet::platform
