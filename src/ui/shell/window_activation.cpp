/*
 * Brings a window forward for a request from another launch. bringForward restores, shows and
 * raises the window, and on Wayland puts the token in XDG_ACTIVATION_TOKEN before asking for
 * focus. On xcb the token is a startup id instead: a "remove" message goes to the root window in
 * 20-byte pieces, and when the id ends in a launch time an _NET_ACTIVE_WINDOW request carrying
 * that time follows.
 */
#include "ui/shell/window_activation.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace vrix {
namespace {

#if QT_CONFIG(xcb)

// A missing reply gives XCB_ATOM_NONE; the reply is freed with free, as xcb replies are.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A value of a startup message, quoted when it holds a space, a quote or a backslash.
QByteArray startupValue(const QByteArray& value) {
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value;
    // For example a b becomes "a b" and x"y becomes "x\"y".
    QByteArray quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The startup notification "remove" for the id (the launcher stops its busy feedback), and an
// activation request stamped with the launch's time, which focus-stealing prevention accepts.
void useStartupId(xcb_connection_t* connection, xcb_window_t window, const QByteArray& id) {
    // The root window, the target of both messages, comes from the window's geometry; without a
    // reply nothing is sent.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);

    QByteArray message = "remove: ID=" + startupValue(id);
    // The closing NUL is part of the message. A 45-byte message goes out as three events: 20 bytes
    // under _NET_STARTUP_INFO_BEGIN, then 20 and 5 under _NET_STARTUP_INFO, with the zeroed event
    // padding the last piece.
    message += '\0';
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    constexpr qsizetype chunk = 20; // the bytes one client message carries
    for (qsizetype sent = 0; sent < message.size(); sent += chunk) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent,
                    static_cast<std::size_t>(qMin(chunk, message.size() - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }

    // The launch time is the run of digits after a final _TIME, such as 12345 for an id ending in
    // _TIME12345; no match, a number too large for toUInt, or zero sends no activation request.
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("_TIME([0-9]+)$")).match(QString::fromUtf8(id));
    bool valid = false;
    const uint32_t timestamp = time.hasMatch() ? time.captured(1).toUInt(&valid) : 0;
    if (valid && timestamp != 0) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = internAtom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = timestamp;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

#endif

} // namespace

void bringForward(QWidget* window, const QString& activationToken) {
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    if (!activationToken.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8()); // read by the request below
    window->activateWindow();
#if QT_CONFIG(xcb)
    // The X11 steps run only with a token on the xcb platform, and are skipped when the native
    // interface or its connection is missing.
    if (activationToken.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr)
        useStartupId(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                     activationToken.toUtf8());
#endif
}

} // namespace vrix
