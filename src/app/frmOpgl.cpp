// SPDX-License-Identifier: MIT
#include "app/frmOpgl.h"

#include "anim/clock.h"
#include "anim/key_table.h"
#include "anim/status_text.h"
#include "app/texts.h"
#include "platform/platform.h"
#include "render/projection.h"

using platform::DecodeCp950;

// Layout, handlers, timer, status bar and menus are all built before FormCreate runs last; the
// timer is only enabled there, so no tick can reach StatusBar1 before it is set.
TfrmOPGLRC::TfrmOPGLRC() : RenderingContext(this)
{
    SetBounds(238, 179, 546, 427);
    SetCaption(std::string(kFormCaption));
    SetBlackBackground();
    SetFont("MS Sans Serif", 11);
    SetHint(std::string(kHint));
    SetClientDescription(std::string(kSceneName), std::string(kSceneDescription));

    OnActivate = [this] { FormActivate(); };
    OnResize = [this] { FormResize(); };
    OnKeyPress = [this](char key) { FormKeyPress(key); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnPaint = [this] { Paint(); };

    Timer = std::make_unique<platform::Timer>(*this);
    // 33 ms, about 30 ticks a second, each of which moves the angle one step.
    Timer->SetInterval(33);
    Timer->OnTimer = [this] { TimerTimer(); };

    StatusBar1 = &CreateStatusBar();
    // Panels get their indexes from this order; RefreshStatusPanels and TimerTimer write panels 0
    // to 6 by index.
    for (const auto& panel : kInitialStatusPanels) StatusBar1->AddPanel(std::string(panel.text), panel.width);
    StatusBar1->SetHint(std::string(kHint));

    MainMenu1 = &CreateMainMenu();
    // Menu captions are kept as Big5 bytes and decoded with DecodeCp950.
    Show1 = MainMenu1->Add(DecodeCp950(kShowMenuCaptionBig5));
    N1 = Show1->Add(DecodeCp950(kFullScreenCaptionBig5));
    N1->OnClick = [this] { N1Click(); };
    Help2 = MainMenu1->Add(DecodeCp950(kHelpMenuCaptionBig5));
    Help1 = Help2->Add(DecodeCp950(kHowToOperateCaptionBig5));
    Help1->OnClick = [this] { Help1Click(); };

    FormCreate();
}

TfrmOPGLRC::~TfrmOPGLRC()
{
    // The timer is stopped and the rendering context released while the window still exists.
    FormDestroy();
    // The window goes first; the components (the timer) follow as members.
    DestroyWindow();
}

void TfrmOPGLRC::FormCreate()
{
    // Works on *this because the form is itself a ViewState.
    AssignViewStateDefaults(*this);
    // Bound to this window; N1Click passes nullptr instead when it goes full screen.
    CreateRenderingContext(this);
    Timer->SetEnabled(true);
}

void TfrmOPGLRC::FormDestroy()
{
    Timer->SetEnabled(false);
    DestroyRenderingContext();
}

void TfrmOPGLRC::FormActivate()
{
    // If loading fails, a message is shown and the current cursor stays; otherwise the cursor is
    // registered as id 1 and used for the client area.
    auto cursor = platform::LoadCursorFromFile(CursorFile);
    if (!cursor) {
        platform::ShowMessage(*this, std::string(kCursorNotLoaded));
        return;
    }
    platform::RegisterCursor(1, std::move(cursor));
    SetClientCursor(1);
}

void TfrmOPGLRC::FormResize()
{
    ViewWidth = OuterWidth();
    ViewHeight = OuterHeight();
    // The context is made current first, so the projection's GL calls reach it.
    EnsureCurrent();
    ApplyProjection(Gl());
    Invalidate();
}

void TfrmOPGLRC::FormKeyPress(char Key)
{
    // The key has already changed the view state here. If enabling the timer fails, the method
    // returns before the panels are rewritten; every other outcome, None included, refreshes them.
    switch (ApplyKey(*this, Key, FullScreenMode)) {
    case KeyAction::LeaveFullScreen: LeaveFullScreen(); break;
    case KeyAction::Close: Close(); break;
    case KeyAction::ToggleTimer:
        if (Timer->Enabled())
            Timer->SetEnabled(false);
        else if (!Timer->SetEnabled(true))
            return;
        break;
    case KeyAction::None: break;
    }
    RefreshStatusPanels();
}

void TfrmOPGLRC::RefreshStatusPanels()
{
    for (const PanelText& panel : StatusPanelTexts(*this)) StatusBar1->SetPanelText(panel.index, panel.text);
}

void TfrmOPGLRC::FormCloseQuery(bool& CanClose)
{
    // Closing goes ahead only on Yes; any other result of the dialog keeps the form open.
    CanClose = platform::MessageDlg(*this, std::string(kExitQuestion), platform::MsgDlgType::Confirmation,
                                    platform::mbYes | platform::mbNo, 0) == platform::ModalResult::Yes;
}

// One tick: the angle moves, panel 3 shows it, and the invalidation leads to Paint and DrawScene.
void TfrmOPGLRC::TimerTimer()
{
    AdvanceAngle(*this);
    StatusBar1->SetPanelText(3, AngleText(FAngle));
    Invalidate();
}

void TfrmOPGLRC::N1Click()
{
    SetWindowState(platform::WindowState::Maximized);
    // Set before the context is rebuilt; from here on Esc leaves full screen instead of closing
    // the form.
    FullScreenMode = true;
    const platform::ScreenSize screen = platform::ScreenSizeOf(*this);
    ViewWidth = screen.width;
    ViewHeight = screen.height;
    // The context is destroyed and created again for the new size, then the projection is applied
    // to it.
    DestroyRenderingContext();
    CreateRenderingContext(nullptr);
    ApplyProjection(Gl());
}

// Undoes N1Click in reverse: the window is restored and the context rebound to it. The flag is
// cleared last, after every window has been repainted.
void TfrmOPGLRC::LeaveFullScreen()
{
    SetWindowState(platform::WindowState::Normal);
    ViewWidth = OuterWidth();
    ViewHeight = OuterHeight();
    DestroyRenderingContext();
    CreateRenderingContext(this);
    ApplyProjection(Gl());
    platform::RepaintAllWindows();
    FullScreenMode = false;
}

void TfrmOPGLRC::Help1Click()
{
    // The help text is also kept as Big5 bytes.
    platform::MessageDlg(*this, DecodeCp950(kHelpTextBig5), platform::MsgDlgType::Information, platform::mbOK, 0);
}

void TfrmOPGLRC::Paint() { DrawScene(); }

void TfrmOPGLRC::DrawScene() { RenderFrame(*this); }
