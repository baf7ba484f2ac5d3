// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "anim/view_state.h"
#include "app/texts.h"
#include "platform/form.h"
#include "render/context/rendering_context.h"

namespace platform {
class MainMenu;
class MenuItem;
class StatusBar;
class Timer;
} // namespace platform

// Whether the scene fills the whole screen; alive for the whole run.
inline bool FullScreenMode = false;

// The main form: its layout, and the handlers that glue the window, the
// rendering context and the view state together.
class TfrmOPGLRC final : public platform::Form, public RenderingContext, public ViewState {
public:
    TfrmOPGLRC();
    ~TfrmOPGLRC() override;

    std::unique_ptr<platform::Timer> Timer;
    platform::StatusBar* StatusBar1 = nullptr;
    platform::MainMenu* MainMenu1 = nullptr;
    platform::MenuItem* Help1 = nullptr;
    platform::MenuItem* Help2 = nullptr;
    platform::MenuItem* Show1 = nullptr;
    platform::MenuItem* N1 = nullptr;

    void FormCreate();
    void FormDestroy();
    void FormActivate();
    void FormResize();
    void FormKeyPress(char Key);
    void FormCloseQuery(bool& CanClose);
    void TimerTimer();
    void N1Click();
    void Help1Click();
    void LeaveFullScreen();
    void RefreshStatusPanels();
    void DrawScene();
    // The paint message: validates the window, draws to FDC.
    void Paint();

    // The animated cursor file read at the first activation.
    static inline std::string CursorFile = std::string(kCursorPath);
};
