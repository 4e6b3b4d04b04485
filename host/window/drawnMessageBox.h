#pragma once
// host/window: drawnMessageBox
//
// PLATFORM:     the message box MessageBoxW shows when SDL's own box cannot be: SDL draws its X11
//               box with X core fonts, which a fresh system may not have (no xfonts-base), and
//               then fails. This box needs no X fonts.
// BUILT ON:     an SDL window drawn in software (its window surface, no OpenGL); the text laid out
//               and drawn by host/text (FreeType, fontconfig: "Arial" resolves to a metric twin).
// LIMITATIONS:  one OK button; Return, Escape, Space, a click on OK or closing the window close
//               it. Modal: while it is up, events for other windows are dropped. Texts taller than
//               about 30 lines are cut off at the bottom. Main thread only.
// LEAVES OUT:   the other button sets, icons, the default-button choice and the owner's placement
//               (the box is centred on the screen).

#include "host/window/win32Types.h"

namespace host::window {

// Shows `text` under `caption` (UTF-16) until closed; IDOK once closed, 0 when no box can be made
// (no display, another thread than the main one, no font).
int drawnMessageBox(const WCHAR* text, const WCHAR* caption);

} // namespace host::window
