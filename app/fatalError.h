#pragma once
// The one way the disk reports that it cannot go on: a "Fatal Error" message box (when there is a
// display) and the same text on standard error.

#include "host/window/win32Types.h"

namespace app {

// Shows `text` (UTF-8) in a modal box with the caption "Fatal Error" and an OK button, owned by
// `owner` (may be null), and writes "Fatal Error: <text>" to standard error.
void showFatalError(host::window::HWND owner, const char* text);

} // namespace app
