#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Why no window can be shown here (no X display to connect to), or nothing.
std::optional<std::string> DisplayProblem();

// The application object and its message loop.
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int Run();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Posts a quit request; the loop ends when it reaches it.
void Terminate();

// The executable's file name without folder and extensions, as a title.
std::string ApplicationTitle();

// Asks every window on the screen to repaint itself.
void RepaintAllWindows();

} // namespace platform
