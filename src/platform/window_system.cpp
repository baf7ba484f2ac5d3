// SPDX-License-Identifier: MIT
#include "platform/window_system.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::window_system {
namespace {

// Bounds the wait in RoundTripProblem; the message prints it in whole seconds, 2000 giving "2 s".
constexpr std::chrono::milliseconds kCompositorLimit{2000};

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

const char* VisualClassName(std::uint8_t visualClass)
{
    switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    default: return "unknown class";
    }
}

// The toolkit paints into the root visual's pixels: it needs true or direct
// colour with at least 5 bits for each of red, green and blue.
std::optional<std::string> VisualProblem(const xcb_screen_t& screen)
{
    // Walks every allowed depth and each of its visuals looking for the root visual; the first
    // match decides.
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t& visual = *visuals.data;
            if (visual.visual_id != screen.root_visual) continue;
            const bool colour =
                visual._class == XCB_VISUAL_CLASS_TRUE_COLOR || visual._class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            // The weakest channel counts: the masks 0xf800, 0x7e0 and 0x1f of a 16-bit screen give
            // 5, 6 and 5 bits, so 5, which passes; 24-bit masks give 8.
            const int bits = std::min(
                {std::popcount(visual.red_mask), std::popcount(visual.green_mask), std::popcount(visual.blue_mask)});
            if (colour && bits >= 5) return std::nullopt;
            // A root visual that is found but unsuitable yields a text such as "8-bit
            // PseudoColor".
            return std::to_string(screen.root_depth) + "-bit " + VisualClassName(visual._class);
        }
    }
    return std::to_string(screen.root_depth) + "-bit, root visual not listed";
}

std::optional<std::string> X11Problem()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::string("cannot open display: DISPLAY is not set (an X11 display or XWayland is needed)");
    int screen = 0;
    // With a null name xcb_connect reads DISPLAY itself and stores the screen number it names, 0
    // when none is given.
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    const int screens = failed ? 0 : xcb_setup_roots_length(xcb_get_setup(connection));
    std::optional<std::string> visual;
    if (!failed && screen >= 0 && screen < screens) {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // The roots iterator starts at screen 0, so it is stepped screen times to reach the one
        // DISPLAY names.
        for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
        visual = VisualProblem(*roots.data);
    }
    // The connection is released on every path, the failed one included, before the verdict is
    // built from the saved values.
    xcb_disconnect(connection);
    if (failed) return "cannot open display \"" + std::string(display) + "\"";
    if (screen < 0 || screen >= screens)
        return "cannot open display \"" + std::string(display) + "\": it has no screen " + std::to_string(screen);
    if (visual) return "display \"" + std::string(display) + "\" offers no visual to draw on (" + *visual + ")";
    return std::nullopt;
}

// The compositor's socket as libwayland finds it: $WAYLAND_DISPLAY (default
// wayland-0), an absolute path or a name under $XDG_RUNTIME_DIR; nothing
// without that folder.
std::optional<std::string> WaylandSocket()
{
    const std::string name = EnvOr("WAYLAND_DISPLAY", "wayland-0");
    // EnvOr never returns an empty name here, since an empty WAYLAND_DISPLAY falls back, so
    // front() has a character to read.
    if (name.front() == '/') return name;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || !*runtimeDir) return std::nullopt;
    return std::string(runtimeDir) + "/" + name;
}

std::optional<std::string> WaylandProblem()
{
    const std::optional<std::string> socket = WaylandSocket();
    if (!socket) return "cannot open display: XDG_RUNTIME_DIR is not set (Wayland)";
    const std::string& path = *socket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string problem = "cannot open display: no Wayland compositor at \"" + path + "\"";
    // The address was zeroed, so a shorter path keeps a terminating NUL after the copy; a path
    // that does not fit counts as no compositor.
    if (path.size() >= sizeof address.sun_path) return problem;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return problem;
    // Only whether something accepts the connection is tested; the socket is closed at once and no
    // Wayland request is sent.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!connected) return problem;
    return std::nullopt;
}

// Why the compositor does not answer a round trip within the limit, or
// nothing. EGL's own round trips wait for good: on a compositor that
// accepts and never answers (or is stopped) the start would hang.
std::optional<std::string> RoundTripProblem(wl_display* connection, const std::string& socket)
{
    // Set by the sync callback's done event through the listener's data pointer.
    bool done = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    // The compositor answers a sync only after handling the requests before it, so its done event
    // proves a full round trip.
    wl_callback* callback = wl_display_sync(connection);
    if (callback) wl_callback_add_listener(callback, &listener, &done);
    const auto end = std::chrono::steady_clock::now() + kCompositorLimit;
    bool failed = !callback;
    while (!done && !failed && std::chrono::steady_clock::now() < end) {
        // A failed prepare means events are already queued: they are dispatched, which may fire
        // the callback, and the loop tries again.
        if (wl_display_prepare_read(connection) != 0) {
            failed = wl_display_dispatch_pending(connection) < 0;
            continue;
        }
        // Rounded up so 0.4 ms left becomes 1 ms; truncating to 0 would make poll return at once
        // and spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{wl_display_get_fd(connection), POLLIN, 0};
        // The flush sends the sync request; EAGAIN only means the socket buffer is full, and the
        // wait goes on.
        if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(connection);
            failed = true;
            continue;
        }
        const int ready = ::poll(&fd, 1, int(left.count()));
        // A return of 0 is the timeout, after which the deadline test ends the loop; EINTR retries
        // and any other error fails. Both cases cancel the prepared read, as libwayland requires
        // after a prepare.
        if (ready <= 0) {
            failed = ready < 0 && errno != EINTR;
            wl_display_cancel_read(connection);
            continue;
        }
        failed = wl_display_read_events(connection) < 0 || wl_display_dispatch_pending(connection) < 0;
    }
    // The callback is destroyed on every path so its listener never points at done after return.
    if (callback) wl_callback_destroy(callback);
    if (done) return std::nullopt;
    if (failed) return "the Wayland compositor at \"" + socket + "\" broke the connection";
    return "the Wayland compositor at \"" + socket + "\" did not answer within " +
           std::to_string(kCompositorLimit.count() / 1000) + " s";
}

// What the toolkit's Wayland GL needs of EGL on the connection: a display,
// desktop OpenGL, a configuration for window surfaces and a context (of
// the default version, a compatibility one).
std::optional<std::string> EglProblem(wl_display* connection)
{
    const std::string problem = "no OpenGL on the Wayland compositor";
    const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, connection, nullptr);
    if (display == EGL_NO_DISPLAY) return problem + " (no EGL display)";
    std::optional<std::string> missing;
    // When EGL does not initialise there is nothing to terminate, so only the else branch calls
    // eglTerminate.
    if (!eglInitialize(display, nullptr, nullptr)) {
        missing = "EGL did not start";
    } else {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Desktop OpenGL is bound before choosing a config and creating the context, which uses
        // the bound API; null attributes ask for the default version.
        if (!eglBindAPI(EGL_OPENGL_API))
            missing = "no desktop OpenGL";
        else if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
            missing = "no configuration for windows";
        else if (const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
                 context == EGL_NO_CONTEXT)
            missing = "no context";
        else
            eglDestroyContext(display, context);
        eglTerminate(display);
    }
    // Runs on every path past getting a display, releasing this thread's EGL state so the check
    // leaves nothing current.
    eglReleaseThread();
    if (missing) return problem + " (" + *missing + ")";
    return std::nullopt;
}

// The toolkit's platform plugins are its "platforms/libq<name>.so" files;
// the Wayland ones are libqwayland-<kind>.so, plain "wayland" being
// "generic".
bool HasPlugin(const std::string& name)
{
    // For example "xcb" looks for libqxcb.so, "wayland-egl" for libqwayland-egl.so and "wayland"
    // for libqwayland-generic.so, in each library path's platforms folder.
    std::string file = "libq" + name + ".so";
    if (name == "wayland") file = "libqwayland-generic.so";
    const QStringList folders = QCoreApplication::libraryPaths();
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return QFileInfo::exists(folder + "/platforms/" + QString::fromStdString(file));
    });
}

} // namespace

std::vector<std::string> PlatformNames(std::string_view setting)
{
    // Only a fully empty value means xcb; ";" yields no names at all, which DisplayProblem reports
    // as no platform named.
    if (setting.empty()) return {"xcb"};
    std::vector<std::string> names;
    while (true) {
        // Traced on "wayland;XCB:opt": the first entry ends at 7 and gives "wayland"; after the
        // prefix is dropped, "XCB:opt" is cut at ':' to "xcb" and, reaching the end, stops the
        // loop.
        const std::size_t end = std::min(setting.find(';'), setting.size());
        std::string name(setting.substr(0, std::min(setting.find(':'), end)));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!name.empty()) names.push_back(name);
        if (end == setting.size()) break;
        setting.remove_prefix(end + 1);
    }
    return names;
}

std::optional<std::string> DisplayProblem()
{
    const std::string setting = EnvOr("QT_QPA_PLATFORM", "");
    std::optional<std::string> x11, wayland, other;
    for (const std::string& name : PlatformNames(setting)) {
        if (!HasPlugin(name)) {
            if (!other) other = "cannot open display: no platform plugin \"" + name + "\"";
            continue;
        }
        std::optional<std::string> problem;
        if (name == "xcb")
            problem = x11 = X11Problem();
        else if (name.starts_with("wayland"))
            problem = wayland = WaylandProblem();
        // The first installed platform whose probe finds nothing ends the search; platforms other
        // than xcb and wayland ones are not probed and so count as usable.
        if (!problem) return std::nullopt;
    }
    // The X display's problem is the one most worth telling.
    std::string message = x11 ? *x11 : wayland ? *wayland : other.value_or("cannot open display: no platform named");
    // The setting is added to the message unless it is unset or exactly xcb, where it would add
    // nothing.
    if (setting.empty() || setting == "xcb") return message;
    return message + " (QT_QPA_PLATFORM=\"" + setting + "\")";
}

std::optional<std::string> ScaleFactorProblem(const char* value)
{
    if (!value || !*value) return std::nullopt;
    // Read as the toolkit reads it: a plain decimal number, blanks around it.
    std::string_view text(value);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a leading '-' but not '+', so one '+' is dropped here; "-1" then
    // parses and fails the range.
    if (text.starts_with('+')) text.remove_prefix(1);
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    // Out-of-range results still count as numbers when the whole text matched: "1e999" is reported
    // out of range, "abc" or "1.5x" not a number.
    const bool number = !text.empty() && end == text.data() + text.size() &&
                        (error == std::errc() || error == std::errc::result_out_of_range);
    // Range is judged only on a clean parse; with the bounds 0.25 and 8, " +1.5 " is accepted and
    // "0.1" is not.
    const bool inRange = error == std::errc() && factor >= kMinScaleFactor && factor <= kMaxScaleFactor;
    if (number && inRange) return std::nullopt;
    char range[64];
    std::snprintf(range, sizeof range, "the scale must be from %g to %g", kMinScaleFactor, kMaxScaleFactor);
    // Shown on one line, and not at any length.
    std::string shown(std::string_view(value).substr(0, 40));
    // Each control character, such as a newline or tab, becomes '?'; the ellipsis marks values
    // longer than the 40 characters kept.
    for (char& c : shown)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    if (std::strlen(value) > shown.size()) shown += "...";
    return "QT_SCALE_FACTOR \"" + shown + "\" is " + (number ? "out of range" : "not a number") + "; " +
           range;
}

PlatformChoice ChoosePlatform(std::string_view setting, std::string_view waylandDisplay,
                              const std::function<bool()>& hasWaylandPlugin,
                              const std::function<std::optional<std::string>()>& nativeProblem)
{
    if (!setting.empty()) return {};
    if (waylandDisplay.empty()) return {"xcb", std::nullopt};
    // The plugin test runs before nativeProblem, which connects to the compositor, so no
    // connection is tried without a plugin to use it.
    if (!hasWaylandPlugin()) return {"xcb", "no Qt Wayland platform plugin"};
    if (auto problem = nativeProblem()) return {"xcb", std::move(problem)};
    return {"wayland", std::nullopt};
}

std::optional<std::string> NativeWaylandProblem()
{
    // The path is worked out only for messages; wl_display_connect with a null name finds the
    // socket from the environment itself.
    const std::optional<std::string> socket = WaylandSocket();
    if (!socket) return "XDG_RUNTIME_DIR is not set (Wayland)";
    wl_display* connection = wl_display_connect(nullptr);
    if (!connection) return "no Wayland compositor at \"" + *socket + "\"";
    // EGL is asked only after the compositor has answered in time.
    std::optional<std::string> problem = RoundTripProblem(connection, *socket);
    if (!problem) problem = EglProblem(connection);
    wl_display_disconnect(connection);
    return problem;
}

PlatformChoice ChoosePlatform()
{
    PlatformChoice choice = ChoosePlatform(
        EnvOr("QT_QPA_PLATFORM", ""), EnvOr("WAYLAND_DISPLAY", ""), [] { return HasPlugin("wayland"); },
        NativeWaylandProblem);
    // setenv overwrites, since a set but empty QT_QPA_PLATFORM was read as unset and must be
    // replaced; an empty platform leaves the variable as it is.
    if (!choice.platform.empty()) ::setenv("QT_QPA_PLATFORM", choice.platform.c_str(), 1);
    return choice;
}

} // namespace platform::window_system
