#pragma once
// host/window: user
//
// PLATFORM:     stands in for the Windows USER facilities the application uses: window class and
//               window, styles and positions, the message queue and loop, key state, cursor and
//               the message box. Built on SDL2 (video and events, X11 or Wayland underneath).
// THREADS:      windows are created, changed and pumped on the main thread (the thread that
//               first uses this module), as SDL requires. Style and position calls made on any
//               other thread are handed to the main thread's message loop and wait for it
//               (runOnMainThread); they fail once the loop has ended. PostMessage, IsWindow,
//               IsWindowVisible, GetKeyState and GetAsyncKeyState may be called on any thread.
// LIMITATIONS:  "covering the desktop" is a borderless always-on-top window of the desktop's
//               size; the screen's display mode is never changed. There is no separate maximize
//               box on X11: a window whose style has WS_MAXIMIZEBOX is resizable (so the window
//               manager offers maximizing), without it the size is fixed. Window changes that
//               Windows reports synchronously (activation, size) arrive as queued messages.
//               Outer rectangles count the frame the window manager reports (none without one).
// LEAVES OUT:   child windows, menus, painting (WM_PAINT is reported, ValidateRect and
//               RedrawWindow do nothing), character messages, message filters, more than one
//               message-loop thread.
// DEPENDENCIES: SDL2 (libsdl2-dev).

#include "host/window/win32Types.h"

#include <functional>

struct SDL_Window;

namespace host::window {

// ---- Classes and windows ----------------------------------------------------------------

// Registers a window class by name; returns a nonzero atom, 0 without a name or procedure.
unsigned short RegisterClassExW(const WNDCLASSEXW* windowClass);
// The built-in icon when `resource` is 101, else 0. `instance` is not used.
HICON LoadIconW(HINSTANCE instance, std::uintptr_t resource);
HCURSOR LoadCursorW(HINSTANCE instance, std::uintptr_t cursor);
HCURSOR SetCursor(HCURSOR cursor);
// Adds `increment` (+1 show, -1 hide) to the display count; the cursor shows while it is >= 0.
int ShowCursor(BOOL show);

// Creates an OpenGL-capable window of a registered class; x, y, width and height give the
// outer rectangle in desktop pixels. Main thread only; null when the class is unknown or no
// display can be opened. The procedure receives WM_CREATE before this returns.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then destroys the window and drops its queued messages. Main thread only.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL RedrawWindow(HWND window, const RECT* rect, void* region, UINT flags);

// The SDL window behind `window`, for the graphics device to present into (null for none).
SDL_Window* sdlWindow(HWND window);

// ---- Styles, positions and metrics ------------------------------------------------------

// GWL_STYLE and GWL_EXSTYLE change the window's frame; GWL_USERDATA holds a caller's value
// (pointer-sized on this platform). Returns the previous value, 0 on failure.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Moves, sizes and restacks the window (outer rectangle); see the SWP_ flags.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The client area: left and top 0, right and bottom its width and height in pixels.
BOOL GetClientRect(HWND window, RECT* rect);
// The outer rectangle in desktop pixels; for GetDesktopWindow(), the desktop.
BOOL GetWindowRect(HWND window, RECT* rect);
HWND GetDesktopWindow();
// SM_CXSCREEN, SM_CYSCREEN: the desktop's size in pixels; 0 without a display.
int GetSystemMetrics(int index);

// ---- Messages ---------------------------------------------------------------------------

// Waits for the next message; 0 when it is WM_QUIT (the loop has then ended), else 1.
// Serves runOnMainThread requests while it waits. Main thread only.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// As GetMessageW without waiting: nonzero when a message was there.
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Queues a message for the main thread; callable on any thread.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure directly (main thread).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The default handling: WM_CLOSE destroys the window, WM_SYSCOMMAND carries out SC_CLOSE,
// SC_MAXIMIZE, SC_MINIMIZE and SC_RESTORE; everything else returns 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `task` on the main thread and waits until it has run: at once on the main thread,
// otherwise served by the main thread's GetMessageW/PeekMessageW. False, without running it,
// when the message loop has ended (GetMessageW returned 0) or ends before serving it.
[[nodiscard]] bool runOnMainThread(const std::function<void()>& task);

// ---- Keyboard ----------------------------------------------------------------------------

// High bit set (negative) while the key is down, as of the last message the main thread took.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// ---- Message box -------------------------------------------------------------------------

// A modal box with the text, the caption and an OK button (Return and Escape close it): on
// Windows the system's box (messageBoxWindows.cpp); elsewhere SDL's box, or where that cannot be
// drawn (no X core fonts) the box of drawnMessageBox.h (messageBoxPosix.cpp).
// Returns IDOK once closed, 0 when no box can be shown (no display).
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

} // namespace host::window
