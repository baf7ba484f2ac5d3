// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the command line asks for: --help and --version print and exit;
// every other argument is ignored.
enum class CommandLineRequest { Run, Help, Version };

CommandLineRequest ParseCommandLine(const std::vector<std::string_view>& arguments);

// The session the program is to rejoin: the argument after the first
// "-session" (or "--session"), as the session manager restarts it; points
// into arguments.
std::optional<std::string_view> SessionToRejoin(const std::vector<std::string_view>& arguments);

std::string UsageText();
std::string VersionText();
