// SPDX-License-Identifier: MIT
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace platform::x11 {
namespace {

xcb_connection_t* Connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t Root(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

bool WindowManagerSupports(xcb_connection_t* connection, xcb_atom_t feature)
{
    const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || feature == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, Root(connection), supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    const bool found = std::find(atoms, atoms + count, feature) != atoms + count;
    std::free(reply);
    return found;
}

// Sees the X server's property changes before Qt handles them.
class FrameExtentsWatch final : public QAbstractNativeEventFilter {
public:
    explicit FrameExtentsWatch(xcb_atom_t extents) : extents_(extents) {}

    void Watch(WindowId window, std::function<void()> changed) { watched_[window] = std::move(changed); }
    void Stop(WindowId window) { watched_.erase(window); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->atom != extents_ || notify->state != XCB_PROPERTY_NEW_VALUE) return false;
        const auto it = watched_.find(notify->window);
        if (it != watched_.end() && it->second) {
            const auto changed = it->second; // the callback may stop the watch
            changed();
        }
        return false;
    }

private:
    xcb_atom_t extents_;
    std::map<WindowId, std::function<void()>> watched_;
};

FrameExtentsWatch* Watch(xcb_connection_t* connection)
{
    static std::unique_ptr<FrameExtentsWatch> watch;
    if (!watch) {
        watch = std::make_unique<FrameExtentsWatch>(Atom(connection, "_NET_FRAME_EXTENTS"));
        QCoreApplication::instance()->installNativeEventFilter(watch.get());
    }
    return watch.get();
}

} // namespace

std::optional<FrameExtents> FrameExtentsOf(WindowId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return std::nullopt;
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<FrameExtents> result;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        result = FrameExtents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    std::free(reply);
    return result;
}

bool WatchFrameExtents(WindowId window, std::function<void()> changed)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    Watch(connection)->Watch(window, std::move(changed));
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!WindowManagerSupports(connection, request)) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

void StopWatchingFrameExtents(WindowId window)
{
    if (xcb_connection_t* connection = Connection()) Watch(connection)->Stop(window);
}

std::optional<std::string> Resource(const std::string& name)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, Root(connection), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16),
        nullptr);
    if (!reply) return std::nullopt;
    const std::string database(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    // One "name:\tvalue" a line.
    std::size_t start = 0;
    while (start < database.size()) {
        std::size_t end = database.find('\n', start);
        if (end == std::string::npos) end = database.size();
        const std::string_view line(database.data() + start, end - start);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            return std::string(value);
        }
        start = end + 1;
    }
    return std::nullopt;
}

void StackBelowFrameOf(WindowId window, const std::vector<WindowId>& unmanaged)
{
    xcb_connection_t* connection = Connection();
    if (!connection || unmanaged.empty()) return;
    xcb_window_t frame = window;
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr);
        if (!tree) return;
        const bool atTop = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (atTop) break;
        frame = parent;
    }
    // Unmanaged windows restack at once.
    for (WindowId surface : unmanaged) {
        const std::uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection, surface, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection);
}

} // namespace platform::x11
