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

// Gives the X connection only when a QGuiApplication runs on the xcb platform; without one, every
// public function below does nothing or reports nothing or false.
xcb_connection_t* Connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// Interns the name with only_if_exists off, so the server creates a missing atom; XCB_ATOM_NONE
// comes back only when the request fails. Each call waits for the server's reply.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Always the first screen's root, whatever screen number the display names.
xcb_window_t Root(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// True only when the feature appears in the root's _NET_SUPPORTED list, read up to 4096 atoms; a
// missing list or atom gives false.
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

// Reads a property holding exactly one 32-bit window id; any other format or length, or no
// property, gives nothing.
std::optional<xcb_window_t> WindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<xcb_window_t> result;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        result = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return result;
}

// The window's ancestor just under the root: the window manager's frame, or
// the window itself when it is not framed.
xcb_window_t TopLevelOf(xcb_connection_t* connection, xcb_window_t window)
{
    // At most eight steps up; a window nested deeper comes back as the ancestor reached after the
    // eighth.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) break;
        const bool atTop = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (atTop) break;
        window = parent;
    }
    return window;
}

// Sees the X server's events for the watched windows before Qt handles them.
class Watches final : public QAbstractNativeEventFilter {
public:
    // Holds the interned _NET_FRAME_EXTENTS atom so property events are matched without asking the
    // server.
    explicit Watches(xcb_atom_t extentsAtom) : extents_(extentsAtom) {}

    // One callback per watched window in each map; watching a window again replaces its callback.
    std::map<WindowId, std::function<void()>> extents;
    std::map<WindowId, std::function<void(int, int)>> sizes;
    WindowId restackedFrame = XCB_WINDOW_NONE;
    std::function<void()> restacked;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking with 0x7F clears the bit set on events delivered through SendEvent, so those are
        // handled like the server's own.
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->atom != extents_ || notify->state != XCB_PROPERTY_NEW_VALUE) break;
            // The callback may stop the watch.
            if (const auto changed = Find(extents, notify->window)) changed();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* notify = static_cast<const xcb_configure_notify_event_t*>(message);
            // Structure events can also reach a window's parent about its children; only a
            // window's report about itself counts.
            if (notify->event != notify->window) break;
            if (const auto changed = Find(sizes, notify->window)) changed(notify->width, notify->height);
            if (restacked && notify->window == restackedFrame) {
                // A copy is called so the callback can stop or replace the watch without
                // destroying the function while it runs.
                const auto call = restacked;
                call();
            }
            break;
        }
        default: break;
        }
        // Never consumes an event, so Qt still handles everything seen here.
        return false;
    }

private:
    // Returns a copy rather than a reference, so erasing the entry from inside the callback does
    // not destroy the function being run.
    template <typename F>
    static F Find(const std::map<WindowId, F>& watched, WindowId window)
    {
        const auto it = watched.find(window);
        return it != watched.end() ? it->second : F();
    }

    xcb_atom_t extents_;
};

// The filter is made and installed once, on first use, and lives until exit; the connection passed
// on later calls is not used.
Watches* WatchesOf(xcb_connection_t* connection)
{
    static std::unique_ptr<Watches> watches;
    if (!watches) {
        watches = std::make_unique<Watches>(Atom(connection, "_NET_FRAME_EXTENTS"));
        QCoreApplication::instance()->installNativeEventFilter(watches.get());
    }
    return watches.get();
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
    // Only exactly four 32-bit values, 16 bytes, are taken; a property of any other shape gives
    // nothing.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        result = FrameExtents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    std::free(reply);
    return result;
}

bool FrameExtentsExpected()
{
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    // A window manager names a window of its own, which names it back; a
    // property left by one that has gone names nothing that does.
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto manager = WindowProperty(connection, Root(connection), check);
    // A missing id on the manager's window reads as nothing, which never equals the root's id, so
    // a property left behind fails this test.
    if (!manager || WindowProperty(connection, *manager, check) != manager) return false;
    // Beyond a live manager, it must list _NET_FRAME_EXTENTS among its supported features.
    return WindowManagerSupports(connection, Atom(connection, "_NET_FRAME_EXTENTS"));
}

bool WatchFrameExtents(WindowId window, std::function<void()> changed)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    // The callback is stored before the support check, so it stays registered even when false is
    // returned, until StopWatchingFrameExtents.
    WatchesOf(connection)->extents[window] = std::move(changed);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!WindowManagerSupports(connection, request)) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Sent to the root with substructure redirect and notify, where window managers receive client
    // requests; true means only that the request was sent.
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

void StopWatchingFrameExtents(WindowId window)
{
    if (xcb_connection_t* connection = Connection()) WatchesOf(connection)->extents.erase(window);
}

std::optional<Rect> OuterRectOf(WindowId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return std::nullopt;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, Root(connection), 0, 0), nullptr);
    std::optional<Rect> result;
    if (geometry && origin) {
        // Without extents the frame counts as zero, so the rectangle is the client area alone.
        const FrameExtents frame = FrameExtentsOf(window).value_or(FrameExtents{});
        // The client's origin on the root is pushed out by the frame: a client at (100, 50), 800
        // by 600, with left 2, right 2, top 30 and bottom 2 gives (98, 20), 804 by 632.
        result = Rect{origin->dst_x - frame.left, origin->dst_y - frame.top, geometry->width + frame.left + frame.right,
                      geometry->height + frame.top + frame.bottom};
    }
    std::free(geometry);
    std::free(origin);
    return result;
}

void SetClientGeometry(WindowId window, const Rect& client)
{
    xcb_connection_t* connection = Connection();
    // A zero or negative size is ignored and nothing is sent.
    if (!connection || client.width <= 0 || client.height <= 0) return;
    // WM_NORMAL_HINTS: flags, then eight fields, then the resize steps.
    constexpr std::uint32_t kResizeSteps = 1U << 6;
    // Flag bit 6 marks resize steps present; the width and height steps sit at indices 9 and 10,
    // so at least 11 values are needed.
    constexpr int kStepsField = 9;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= int(sizeof(std::uint32_t)) * 11) {
        const int count = xcb_get_property_value_length(reply) / int(sizeof(std::uint32_t));
        std::vector<std::uint32_t> hints(static_cast<const std::uint32_t*>(xcb_get_property_value(reply)),
                                         static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) + count);
        // Steps of 1 make every size a whole number of steps, so the size set below fits them;
        // hints without the flag are left untouched.
        if (hints[0] & kResizeSteps) {
            hints[kStepsField] = 1;
            hints[kStepsField + 1] = 1;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                                XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<std::uint32_t>(count), hints.data());
        }
    }
    std::free(reply);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(client.x), static_cast<std::uint32_t>(client.y),
                                    static_cast<std::uint32_t>(client.width),
                                    static_cast<std::uint32_t>(client.height)};
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
}

// The callback gets the width and height from each ConfigureNotify the window reports about
// itself.
void WatchWindowSize(WindowId window, std::function<void(int width, int height)> changed)
{
    if (xcb_connection_t* connection = Connection()) WatchesOf(connection)->sizes[window] = std::move(changed);
}

void StopWatchingWindowSize(WindowId window)
{
    if (xcb_connection_t* connection = Connection()) WatchesOf(connection)->sizes.erase(window);
}

// Reads the root's RESOURCE_MANAGER string, up to 65536 32-bit units, and returns the value of the
// first line whose key is exactly name.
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
        // The key must be followed directly by ':': for name Xft.dpi, the line "Xft.dpi: 96" gives
        // 96, while Xft.dpiX or wildcard keys such as *dpi do not match; trailing blanks stay in
        // the value.
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            return std::string(value);
        }
        // A last line without a newline ends at the string's end; an empty property yields
        // nothing.
        start = end + 1;
    }
    return std::nullopt;
}

void StackBelowFrameOf(WindowId window, const std::vector<WindowId>& unmanaged)
{
    xcb_connection_t* connection = Connection();
    if (!connection || unmanaged.empty()) return;
    // The frame is a child of the root, so a sibling with stack mode below puts each surface
    // directly under it there.
    const xcb_window_t frame = TopLevelOf(connection, window);
    // Unmanaged windows restack at once.
    for (WindowId surface : unmanaged) {
        const std::uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection, surface, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection);
}

// Raises to the top of the root's stack only those surfaces now below the frame; ones already
// above it, or not found among the root's children, are left.
void RaiseAboveFrameOf(WindowId window, const std::vector<WindowId>& unmanaged)
{
    xcb_connection_t* connection = Connection();
    if (!connection || unmanaged.empty()) return;
    const xcb_window_t frame = TopLevelOf(connection, window);
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, Root(connection)), nullptr);
    if (!tree) return;
    // The root's children, bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> stack(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    const auto framePlace = std::find(stack.begin(), stack.end(), frame);
    bool raised = false;
    for (WindowId surface : unmanaged) {
        const auto place = std::find(stack.begin(), stack.end(), surface);
        // With the stack a, frame, b and both a and b passed, only a is raised; if the frame is
        // not found among the root's children nothing moves.
        if (place == stack.end() || framePlace == stack.end() || place > framePlace) continue;
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection, surface, XCB_CONFIG_WINDOW_STACK_MODE, values);
        raised = true;
    }
    if (raised) xcb_flush(connection);
}

void WatchFrameRestacks(WindowId window, std::function<void()> restacked)
{
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    Watches* watches = WatchesOf(connection);
    const xcb_window_t frame = TopLevelOf(connection, window);
    // The frame is the window manager's: this client's own event mask on it
    // is empty unless a watch set it.
    if (frame != window && frame != watches->restackedFrame) {
        // Selecting on the frame makes its ConfigureNotify events, restacks included, reach this
        // client; selecting again for the same frame is skipped, and an unframed window gets no
        // change.
        const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, mask);
        xcb_flush(connection);
    }
    // One frame and one callback at a time: a new watch replaces the previous frame and callback.
    watches->restackedFrame = frame;
    watches->restacked = std::move(restacked);
}

void StopWatchingFrameRestacks()
{
    if (xcb_connection_t* connection = Connection()) {
        Watches* watches = WatchesOf(connection);
        // Only the callback is cleared; restackedFrame and the event mask stay, so a later watch
        // on the same frame does not select events again.
        watches->restacked = nullptr;
    }
}

} // namespace platform::x11
