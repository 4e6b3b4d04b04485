#pragma once
// MD_PRINTF_FORMAT(formatIndex, firstArgument): marks a function that formats like printf, so that the compiler
// checks its calls. MinGW's compilers check printf formats against Microsoft's C library unless
// told otherwise; builds for Windows use the C99 printf family (__USE_MINGW_ANSI_STDIO), which
// __MINGW_PRINTF_FORMAT names.

#include <cstdio> // defines __MINGW_PRINTF_FORMAT on MinGW

#if defined(__MINGW_PRINTF_FORMAT)
#define MD_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define MD_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif
