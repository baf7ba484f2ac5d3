// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Form;

// The application object and its message loop.
class Application {
public:
    // Of argv, only argv[0] and "-session ID" (the session to rejoin) are
    // read.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Every window's icon: the PNG files under folder (any size, any depth).
    void SetIcon(const std::string& folder);

    // Runs the loop until a quit request. The end of the session asks
    // mainForm's close query when the session manager lets it ask; No
    // cancels it. The session manager's Die ends the loop.
    int Run(Form& mainForm);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Posts a quit request; the loop ends when it reaches it.
void Terminate();

// The application's default title, from its executable's file name.
std::string ApplicationTitle();
// The same rule for any path: the file name without its folder ('/'
// separates folders), cut at its first dot, with every letter after the
// first in lower case (ASCII letters only; other bytes are kept).
// "/usr/bin/OpenGL.Cube.bin" gives "Opengl".
std::string ApplicationTitle(std::string_view executablePath);

// Asks every window on the screen to repaint itself.
void RepaintAllWindows();

} // namespace platform
