#include <cstdio>
#include <memory>

#include "app/frmOpgl.h"
#include "platform/platform.h"
#include "platform/x11.h"

int main(int argc, char** argv)
{
    // Before anything else: all floating-point exceptions masked, for the
    // whole run.
    platform::SetFpuControlWord(platform::kStartupControlWord);

    if (const auto problem = platform::x11::DisplayProblem()) {
        std::fprintf(stderr, "cubedemo4: %s\n", problem->c_str());
        return 1;
    }

    // The program takes no command line: Qt is not shown the arguments.
    int qtArgc = argc > 0 ? 1 : 0;
    platform::Application application(qtArgc, argv);
    auto frmOPGLRC = std::make_unique<TfrmOPGLRC>();
    frmOPGLRC->Show();
    const int result = application.Run(*frmOPGLRC);

    frmOPGLRC->Hide();
    frmOPGLRC.reset();
    platform::DestroyCursors();
    return result;
}
