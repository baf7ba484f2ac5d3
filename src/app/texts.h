// SPDX-License-Identifier: MIT
#pragma once

// Every text the program shows. The menu captions and the help text are
// kept as the Big5 (code page 950) bytes the program stores; DecodeCp950
// turns them into UTF-8 for display. "&" marks a menu accelerator.

#include <array>
#include <string_view>

// clang-format off
#pragma once

// Every text the program shows. The menu captions and the help text are
// kept as the Big5 (code page 950) bytes the program stores; DecodeCp950
// turns them into UTF-8 for display. "&" marks a menu accelerator.

#include <array>
#include <string_view>

inline constexpr std::string_view kFormCaption = "OpenGL Cube Demo 4";

inline constexpr std::string_view kHint =
    "X: Rotate X, Y:Rotate Y, Z:Rotate Z, Space: Pause, R:Reverse; I/O: Scale, N/M:Speed";

// Menu captions, Big5.
inline constexpr std::string_view kShowMenuCaptionBig5 = "\xC5\xE3\xA5\xDC";            // 顯示
inline constexpr std::string_view kFullScreenCaptionBig5 = "\xA5\xFE\xBF\xC3\xB9\xF5";  // 全螢幕
inline constexpr std::string_view kHelpMenuCaptionBig5 = "\xBB\xA1\xA9\xFA&H";           // 說明&H
inline constexpr std::string_view kHowToOperateCaptionBig5 =
    "\xBE\xDE\xA7@\xA4\xE8\xA6\xA1&C";  // 操作方式&C

// The help text, Big5: seven items with an empty line between them and no
// line feed after the last. Split literals stop a hex escape from running
// into a following letter that is a hex digit.
inline constexpr char kHelpTextBig5Bytes[] =
    "XYZ\xB6" "b\xB1\xDB\xC2\xE0\xA1G\xAB\xF6\xA4UX,Y,Z \xC1\xE4\n"  // XYZ軸旋轉：按下X,Y,Z 鍵
    "\n"
    "\xC1\xF4\xC2\xC3\xBD\xC3\xACP\xA1G\xAB\xF6\xA4UH \xC1\xE4\n"  // 隱藏衛星：按下H 鍵
    "\n"
    "\xBC\xC8\xB0\xB1\xA1G\xAB\xF6\xA4U\xAA\xC5\xA5\xD5\xC1\xE4\n"  // 暫停：按下空白鍵
    "\n"
    "\xA4\xCF\xA6V\xB1\xDB\xC2\xE0\xA1G\xAB\xF6\xA4UR \xC1\xE4\n"  // 反向旋轉：按下R 鍵
    "\n"
    "\xC3\xE8\xC0YZoom\xA1G\xAB\xF6\xA4UI,O \xC1\xE4\n"  // 鏡頭Zoom：按下I,O 鍵
    "\n"
    "\xAA\xAB\xA5\xF3\xC1Y\xA9\xF1\xA1G\xAB\xF6\xA4UA,S \xC1\xE4\n"  // 物件縮放：按下A,S 鍵
    "\n"
    "\xA4\xC9\xAD\xB0\xB3t\xAB\xD7\xA1G\xAB\xF6\xA4UN,M \xC1\xE4";  // 升降速度：按下N,M 鍵
inline constexpr std::string_view kHelpTextBig5(kHelpTextBig5Bytes,
                                                sizeof kHelpTextBig5Bytes - 1);

// What screen readers say of the scene.
inline constexpr std::string_view kSceneName = "OpenGL scene";
inline constexpr std::string_view kSceneDescription =
    "A blue diamond ring and a cluster of red hexagonal prisms turning against each other, "
    "with a colour-cycling satellite circling them";

inline constexpr std::string_view kExitQuestion = "Are you sure to exit?";
inline constexpr std::string_view kCursorNotLoaded = "Cursor not loaded";

// The animated cursor, read once at the form's first activation.
inline constexpr std::string_view kCursorPath = "F:\\ImageLib\\AniIcon\\Varnok64.ani";

struct InitialStatusPanel {
    std::string_view text;
    int width;  // pixels
};

// The status bar before the first tick and the first key press, by index.
inline constexpr std::array<InitialStatusPanel, 7> kInitialStatusPanels = {{
    {"RX", 70},
    {"RY", 70},
    {"RZ", 70},
    {"Angle", 70},
    {"DThita", 70},
    {"Depth", 70},
    {"Scale %", 50},
}};
// clang-format on
