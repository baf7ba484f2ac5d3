// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/frmOpgl.h"
#include "platform/platform.h"
#include "platform/window_system.h"

int main(int argc, char** argv)
{
    // Before anything else: all floating-point exceptions masked, for the
    // whole run.
    platform::SetFpuControlWord(platform::kStartupControlWord);

    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (ParseCommandLine(arguments)) {
    case CommandLineRequest::Help: std::fputs(UsageText().c_str(), stdout); return 0;
    case CommandLineRequest::Version: std::fputs(VersionText().c_str(), stdout); return 0;
    case CommandLineRequest::Run: break;
    }

    // The toolkit takes any scale factor and fails on most: checked first.
    if (auto problem = platform::window_system::ScaleFactorProblem(std::getenv("QT_SCALE_FACTOR"))) {
        std::fprintf(stderr, "cubedemo4: %s\n", problem->c_str());
        return 1;
    }

    // Natively on a Wayland compositor that gives GL, else X11 (XWayland
    // there); a platform the user names stands.
    const auto choice = platform::window_system::ChoosePlatform();
    if (auto problem = platform::window_system::DisplayProblem()) {
        if (choice.passedOver) *problem += "; natively: " + *choice.passedOver;
        std::fprintf(stderr, "cubedemo4: %s\n", problem->c_str());
        return 1;
    }
    if (choice.passedOver) std::fprintf(stderr, "cubedemo4: %s, using XWayland\n", choice.passedOver->c_str());

    // Every other argument is ignored; only the session to rejoin (the
    // session manager restarts the program with it) goes on.
    std::vector<char*> kept(argv, argv + (argc > 0 ? 1 : 0));
    std::string sessionOption = "-session";
    if (const auto id = SessionToRejoin(arguments)) {
        kept.push_back(sessionOption.data());
        kept.push_back(const_cast<char*>(id->data()));
    }
    int keptArgc = int(kept.size());
    kept.push_back(nullptr);
    platform::Application application(keptArgc, kept.data());
    application.SetIcon(":/icons");
    auto frmOPGLRC = std::make_unique<TfrmOPGLRC>();
    frmOPGLRC->Show();
    const int result = application.Run(*frmOPGLRC);

    frmOPGLRC->Hide();
    frmOPGLRC.reset();
    platform::DestroyCursors();
    return result;
}
