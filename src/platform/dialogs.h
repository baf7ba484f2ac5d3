// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

class Form;

enum class MsgDlgType { Warning, Error, Information, Confirmation };

enum MsgDlgButton : unsigned { mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2 };

enum class ModalResult { None, OK, Yes, No };

// Message boxes belong to owner and are centred on its screen.

// A modal message dialog captioned by its kind ("Information", "Confirm",
// ...), with that kind's icon. Yes, else OK, is the default button; No, else
// OK, answers Esc and the dialog's close box.
ModalResult MessageDlg(const Form& owner, const std::string& text, MsgDlgType type, unsigned buttons, int helpContext);

// A plain modal box without icon, captioned with the application title.
void ShowMessage(const Form& owner, const std::string& text);

// The platform's own error box, captioned with the application title.
void ShowErrorBox(const Form& owner, const std::string& text);

} // namespace platform
