#pragma once

#include <string>
#include <string_view>

// The application's default title from its executable's path: the file name
// without its folder ('/' separates folders), cut at its first dot, with
// every letter after the first in lower case (ASCII letters only; other bytes
// are kept). "/usr/bin/OpenGL.Cube.bin" gives "Opengl".
std::string ApplicationTitle(std::string_view executablePath);
