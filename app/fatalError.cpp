#include "app/fatalError.h"

#include "host/text/codePage.h"
#include "host/window/user.h"

#include <cstdio>
#include <string>

namespace app {

namespace {

// UTF-8 to UTF-16 for the message box (a byte that is not valid UTF-8 is shown as the character of
// the same value, though mixedTextToUtf8 leaves none).
std::u16string toUtf16(const char* text) {
    std::u16string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        unsigned char lead = *bytes;
        char32_t code = lead;
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        bool valid = lead < 0x80 || extra > 0;
        if (extra) {
            code = lead & (0x3F >> extra);
            for (int i = 1; i <= extra && valid; ++i) {
                if ((bytes[i] & 0xC0) != 0x80)
                    valid = false;
                else
                    code = (code << 6) | (bytes[i] & 0x3F);
            }
        }
        if (!valid) {
            out.push_back(char16_t(lead));
            ++bytes;
            continue;
        }
        bytes += 1 + extra;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

} // namespace

void showFatalError(host::window::HWND owner, const char* text) {
    // The text quotes file names of this system (UTF-8) and names from the disk (Windows-1252).
    const std::string readable = host::text::mixedTextToUtf8(text ? text : "");
    std::fprintf(stderr, "Fatal Error: %s\n", readable.c_str());
    std::fflush(stderr);
    const std::u16string message = toUtf16(readable.c_str());
    host::window::MessageBoxW(owner, message.c_str(), u"Fatal Error", host::window::MB_OK);
}

} // namespace app
