// The code page conversions that need no system service: UTF-8 and UTF-16 by hand, bytes of the
// code page through windows1252ToUtf16 (codePagePosix.cpp).

#include "host/text/codePage.h"

#include <cstring>

namespace host::text {

namespace {

// Length of the well-formed UTF-8 sequence of more than one byte at `i` (no overlong forms, no
// surrogates, nothing beyond U+10FFFF); 0 when there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
    // Lead bytes 0xC0 and 0xC1 (always overlong) and 0xF5 and above (beyond U+10FFFF) give length
    // 0, as do continuation bytes; 0xE2, for example, announces 3 bytes.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // A sequence cut off by the end of the text does not count.
    if (length == 0 || text.size() - i < length)
        return 0;
    // Shifting 0x7F right by the length keeps the lead byte's payload bits: 5 for length 2, 4 for
    // length 3, 3 for length 4.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // For example, E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest is indexed by length: a value that would fit a shorter form is overlong and is
    // rejected.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// The code page and flags are ignored; each byte becomes one UTF-16 unit through
// windows1252ToUtf16.
int MultiByteToWideChar(unsigned /*codePage*/, std::uint32_t /*flags*/, const char* text, int length, WCHAR* out,
                        int capacity) {
    if (!text || capacity < 0)
        return 0;
    // A length of -1 counts the terminating zero, so "ab" gives 3.
    const int count = length < 0 ? int(std::strlen(text)) + 1 : length;
    if (capacity == 0)
        return count;
    // Output that does not fit writes nothing and returns 0.
    if (count > capacity || !out)
        return 0;
    for (int i = 0; i < count; ++i)
        out[i] = windows1252ToUtf16(static_cast<unsigned char>(text[i]));
    return count;
}

// c must be at most U+10FFFF. For example, 0xE9 takes the two-byte branch and gives C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    // Every input byte yields at least one output byte.
    out.reserve(text.size());
    for (const char byte : text)
        appendUtf8(out, windows1252ToUtf16(static_cast<unsigned char>(byte)));
    return out;
}

std::string mixedTextToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += char(byte);
            ++i;
        } else if (const std::size_t length = utf8SequenceAt(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendUtf8(out, windows1252ToUtf16(byte));
            ++i;
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one is joined, and the ++i consumes the low one: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // an unpaired surrogate
        appendUtf8(out, c);
    }
    return out;
}

} // namespace host::text
