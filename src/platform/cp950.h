// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Decodes text stored in code page 950 (Big5, as Windows has it) to UTF-8.
// A byte sequence that is not valid code page 950 becomes U+FFFD and the rest
// is still decoded; if the converter itself is missing, every byte outside
// ASCII becomes U+FFFD.
std::string DecodeCp950(std::string_view bytes);

} // namespace platform
