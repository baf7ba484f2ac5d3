// SPDX-License-Identifier: MIT
#include "platform/application.h"

namespace platform {

std::string ApplicationTitle(std::string_view executablePath)
{
    std::string_view name = executablePath;
    // The folder is cut off before the dot is searched for, so a dot in a folder name does not
    // count: "a.b/MyAPP.x" gives "Myapp".
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string title(name);
    // Starting at 1 leaves the first byte as it is, whatever its case.
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}

} // namespace platform
