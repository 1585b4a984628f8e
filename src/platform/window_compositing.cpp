/*
 * Answers from the Qt platform name alone, except on X11, where the reply depends on a running
 * compositor. There it asks the X server who owns the compositing selection, with two blocking
 * round trips on Qt's own connection and no caching. Each failed step counts as no compositor.
 */
#include "platform/window_compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#ifdef TOLM_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace tolm {
namespace {

#ifdef TOLM_HAVE_XCB
bool x11CompositorRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // The first screen's selection; the app opens its windows there.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 asks for an existing atom only: if no client ever interned the name, the reply holds
    // XCB_ATOM_NONE, which ends the check below.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    // xcb replies are malloc'ed and belong to the caller, so the field is copied out before the
    // free.
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

bool windowsCanBeSeeThrough() {
    if (!qGuiApp) return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
#ifdef TOLM_HAVE_XCB
        return x11CompositorRunning();
#else
        return false;
#endif
    }
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa") ||
           platform == QLatin1String("windows");
}

} // namespace tolm
