// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the command line asks for: --help and --version print and exit;
// every other argument is ignored.
enum class CommandLineRequest { Run, Help, Version };

CommandLineRequest ParseCommandLine(const std::vector<std::string_view>& arguments);

std::string UsageText();
std::string VersionText();
