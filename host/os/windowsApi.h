#pragma once
// The Win32 API for the Windows back-end files (*Windows.cpp) only: without the rarely used parts,
// and without the min and max macros that would break std::min and std::max. Include it after the
// project's own headers, whose Win32-shaped names (CP_ACP, MultiByteToWideChar, ...) must be
// declared before the system's macros exist.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX // the C++ library may have defined it already
#define NOMINMAX
#endif
#include <windows.h>
