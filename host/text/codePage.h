#pragma once
// host/text: codePage
//
// PLATFORM:     stands in for MultiByteToWideChar with the thread's ANSI code page: the disk's
//               8-bit texts (title, song titles, credits) are Windows-1252.
// BUILT ON:     POSIX (codePagePosix.cpp): iconv, as glibc has it; Windows
//               (codePageWindows.cpp): the system's MultiByteToWideChar with code page 1252. The
//               five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
//               control characters of the same value on both.
// LIMITATIONS:  one code page, Windows-1252, whatever the caller names.
// LEAVES OUT:   the flags (precomposed, error on invalid characters) and the other code pages.

#include <cstdint>
#include <string>
#include <string_view>

namespace host::text {

using WCHAR = char16_t;

inline constexpr unsigned CP_ACP = 0;
inline constexpr unsigned CP_THREAD_ACP = 3;

// Converts `length` bytes of `text` (-1: up to and including its terminating zero) into UTF-16.
// With `capacity` 0 returns the characters needed; otherwise writes at most `capacity` and
// returns the characters written, or 0 when they do not fit. Every byte gives one character.
int MultiByteToWideChar(unsigned codePage, std::uint32_t flags, const char* text, int length, WCHAR* out,
                        int capacity);

// One Windows-1252 byte as UTF-16; the undefined bytes map to the control characters of their value.
[[nodiscard]] WCHAR windows1252ToUtf16(unsigned char byte);

// Appends the UTF-8 bytes of the character `c` (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

// Windows-1252 text (a disk's title and song titles) as UTF-8, character for character as the
// window shows it: every byte is read in the code page, even where bytes look like UTF-8.
[[nodiscard]] std::string windows1252ToUtf8(std::string_view text);

// Text for people to read that may mix UTF-8 (this system's file names) with 8-bit text in the
// code page (names and titles from Windows-made data), as UTF-8: each well-formed UTF-8 sequence
// is kept, every other byte is read as Windows-1252. Never fails.
[[nodiscard]] std::string mixedTextToUtf8(std::string_view text);

// UTF-16 to UTF-8, for the libraries that take UTF-8 (fontconfig, SDL): surrogate pairs are
// joined, an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);

} // namespace host::text
