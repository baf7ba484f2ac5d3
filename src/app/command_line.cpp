// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "app/texts.h"
#include "app/version.h"

// Arguments are scanned in order and the first exact match wins: "--version --help" gives Version,
// and "-h" or "--HELP" give Run.
CommandLineRequest ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    for (std::string_view argument : arguments) {
        if (argument == "--help") return CommandLineRequest::Help;
        if (argument == "--version") return CommandLineRequest::Version;
    }
    return CommandLineRequest::Run;
}

std::optional<std::string_view> SessionToRejoin(const std::vector<std::string_view>& arguments)
{
    // The i + 1 bound keeps the value in range: a trailing "-session" with nothing after it is
    // skipped, and an empty list gives nullopt without any underflow.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-session" || arguments[i] == "--session") return arguments[i + 1];
    return std::nullopt;
}

// Fixed text, with the path from kCursorPath added when it is called.
std::string UsageText()
{
    return std::string("Usage: cubedemo4 [--help] [--version]\n"
                       "\n"
                       "OpenGL Cube Demo 4: a lit, animated OpenGL scene in one window.\n"
                       "\n"
                       "Keys:\n"
                       "  X, Y, Z   toggle that component of the rotation axis\n"
                       "  R         reverse the rotation\n"
                       "  M / N     faster / slower\n"
                       "  S / A     larger / smaller\n"
                       "  O / I     camera farther / nearer\n"
                       "  H         hide or show the satellite\n"
                       "  Space     pause or resume\n"
                       "  Esc       leave full screen, or exit (asks first)\n"
                       "\n"
                       "The animated cursor is read from ") +
           std::string(kCursorPath) + ",\nwhich is /mnt/f/ImageLib/AniIcon/Varnok64.ani here.\n";
}

// E.g. "cubedemo4 " followed by kVersion and a newline.
std::string VersionText() { return std::string("cubedemo4 ") + kVersion + "\n"; }
