/*
 * Converts text between an 8-bit code page and UTF-8. A 256-entry table, built on first use, gives
 * each byte the character that the host's code-page conversion yields, or the byte's own value
 * when that conversion fails. Encoding looks each byte up in the table. Decoding checks and
 * decodes one UTF-8 sequence at a time with nextCharacter, which isUtf8 also uses, and then
 * searches the table in reverse for any non-ASCII character.
 */
#include "tools/textCodec.h"

#include "host/text/codePage.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace tools {

namespace {

// The character of each byte, as the player's code-page conversion gives it.
const std::array<char32_t, 256>& byteCharacters() {
    // The function-local static runs the lambda once, on the first call, and every later call
    // shares its result.
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> characters{};
        for (int byte = 0; byte < 256; ++byte) {
            const char in = char(byte);
            host::text::WCHAR out = 0;
            // The conversion returns the number of wide characters written; any answer but 1 keeps
            // the byte's own value.
            characters[std::size_t(byte)] =
                host::text::MultiByteToWideChar(host::text::CP_ACP, 0, &in, 1, &out, 1) == 1 ? out
                                                                                             : char32_t(byte);
        }
        return characters;
    }();
    return table;
}

// Decodes the character at `i`, moving `i` past it; false on malformed UTF-8 (overlong forms,
// surrogates and values beyond U+10FFFF included).
bool nextCharacter(std::string_view text, std::size_t& i, char32_t& c) {
    // Callers keep i below text.size(), so the lead byte always exists and the subtraction below
    // cannot wrap.
    const auto lead = std::uint8_t(text[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
        c = lead;
        length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        length = 4;
    } else {
        return false;
    }
    if (text.size() - i < length)
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = std::uint8_t(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Example: C3 A9 starts with c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        c = c << 6 | (next & 0x3F);
    }
    // Indexed by length; a value below its length's minimum is overlong, for example C0 80 decodes
    // to 0, which is below 0x80.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    // i moves only on success, so after a failure the caller's start still marks the bad lead
    // byte.
    i += length;
    return true;
}

} // namespace

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char byte : text)
        host::text::appendUtf8(out, byteCharacters()[std::uint8_t(byte)]);
    return out;
}

Utf8Conversion utf8ToWindows1252(std::string_view text) {
    Utf8Conversion result;
    std::size_t characterIndex = 0;
    // characterIndex counts decoded characters rather than bytes, which makes badAt a character
    // index.
    for (std::size_t i = 0; i < text.size(); ++characterIndex) {
        const std::size_t start = i;
        char32_t c = 0;
        if (!nextCharacter(text, i, c)) {
            char description[48];
            // Only the first byte of the rejected sequence is shown, even when a later
            // continuation byte caused the failure.
            std::snprintf(description, sizeof description, "the malformed UTF-8 byte 0x%02X",
                          unsigned(std::uint8_t(text[start])));
            return {false, {}, characterIndex, description};
        }
        if (c < 0x80) {
            result.text += char(c);
            continue;
        }
        bool found = false;
        // Bytes below 0x80 are skipped because ASCII was handled above; when two bytes map to the
        // same character, the lowest byte wins.
        for (int byte = 0x80; byte < 256 && !found; ++byte)
            if (byteCharacters()[std::size_t(byte)] == c) {
                result.text += char(byte);
                found = true;
            }
        if (!found) {
            char description[64];
            // The precision prints exactly the sequence's bytes, which are not null-terminated
            // inside the view.
            std::snprintf(description, sizeof description, "'%.*s' (U+%04X)", int(i - start),
                          text.data() + start, unsigned(c));
            return {false, {}, characterIndex, description};
        }
    }
    return result;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        if (!nextCharacter(text, i, c))
            return false;
    }
    return true;
}

} // namespace tools
