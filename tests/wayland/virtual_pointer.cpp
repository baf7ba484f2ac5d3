// SPDX-License-Identifier: MIT
// A pointer of its own on a wlroots compositor (zwlr_virtual_pointer_v1),
// which a headless one lacks: moved to X Y of a W x H layout and kept there
// for SECONDS, then gone.
//   virtual_pointer X Y W H SECONDS

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The two interfaces, as the protocol defines them; only motion_absolute
// and frame are sent.
extern const wl_interface pointerInterface;
const wl_interface* managerTypes[] = {&wl_seat_interface, &pointerInterface};
const wl_message managerRequests[] = {{"create_virtual_pointer", "?on", managerTypes}, {"destroy", "", nullptr}};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};
const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointerRequests[] = {{"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
                                      {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
                                      {"frame", "", noTypes},       {"axis_source", "u", noTypes},
                                      {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
                                      {"destroy", "", noTypes}};
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};
constexpr int kMotionAbsolute = 1;
constexpr int kFrame = 4;

struct Globals {
    wl_proxy* manager = nullptr;
    wl_seat* seat = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, managerInterface.name) == 0)
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
    else if (std::strcmp(interface, "wl_seat") == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {Global, GlobalRemove};

std::uint32_t Number(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > 1000000) {
        std::fprintf(stderr, "virtual_pointer: not a number in 0..1000000: %s\n", text);
        std::exit(2);
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: virtual_pointer X Y WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    const std::uint32_t x = Number(argv[1]), y = Number(argv[2]), width = Number(argv[3]), height = Number(argv[4]);
    const std::uint32_t seconds = Number(argv[5]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    wl_proxy* pointer = wl_proxy_marshal_constructor(globals.manager, 0, &pointerInterface, globals.seat, nullptr);
    wl_display_roundtrip(display);
    wl_proxy_marshal(pointer, kMotionAbsolute, 0u, x, y, width, height);
    wl_proxy_marshal(pointer, kFrame);
    wl_display_roundtrip(display);
    sleep(seconds);
    wl_display_disconnect(display);
    return 0;
}
