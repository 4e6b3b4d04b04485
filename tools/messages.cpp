/*
 * Formats printf-style messages, writes them to standard error after a prefix and ends each with a
 * line feed; `fail` and `warn` share `printMessage` and differ only in the prefix and in `fail`
 * answering 1. Every message passes through `readable` first, so file names and disk titles in
 * either encoding print as UTF-8, with control bytes shown as "\xNN".
 */
#include "tools/messages.h"

#include "host/text/codePage.h"

#include <cstdarg>
#include <cstdio>

namespace tools {

namespace {

void printMessage(const char* prefix, const char* format, va_list arguments) {
    std::fflush(stdout); // keep the order of what went out before, when both go to one place
    va_list counting;
    va_copy(counting, arguments);
    // A va_list can be read only once, so the length is measured on a copy. The original list is
    // then used for the real write, whose size + 1 leaves room for the terminating zero that
    // std::string keeps past size().
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    // A negative length from a bad format leaves the message empty, so only the prefix and a line
    // feed are printed.
    std::string message(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    std::fputs(prefix, stderr);
    std::fputs(readable(message).c_str(), stderr);
    std::fputc('\n', stderr);
}

void appendEscaped(std::string& out, unsigned code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
    out += escaped;
}

} // namespace

int fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printMessage("mdtool: ", format, arguments);
    va_end(arguments);
    return 1;
}

void warn(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printMessage("mdtool: warning: ", format, arguments);
    va_end(arguments);
}

std::string readable(std::string_view text) {
    const std::string utf8 = host::text::mixedTextToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The bytes are tested after conversion to UTF-8. C0 controls other than tab and line
        // feed, and DEL, become "\xNN". A 0xC2 lead followed by a byte below 0xA0 is a C1 control:
        // its second byte alone is escaped and skipped over, so C2 85 gives "\x85".
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) {
            appendEscaped(out, byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            appendEscaped(out, static_cast<unsigned char>(utf8[++i])); // U+0080 to U+009F
        } else {
            out += char(byte);
        }
    }
    return out;
}

} // namespace tools
