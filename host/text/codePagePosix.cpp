// The code page's upper half as the system's converter (iconv) gives it, looked up once.

#include "host/text/codePage.h"

#include <iconv.h>

#include <cstddef>

namespace host::text {

WCHAR windows1252ToUtf16(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0)
        return WCHAR(byte); // ASCII and Latin-1 share their values with Unicode
    static const struct Table {
        WCHAR high[32];
        Table() {
            iconv_t converter = iconv_open("UTF-16LE", "WINDOWS-1252");
            for (int i = 0; i < 32; ++i) {
                high[i] = WCHAR(0x80 + i);
                if (converter == iconv_t(-1))
                    continue;
                char in = char(0x80 + i);
                unsigned char out[4] = {};
                char* inCursor = &in;
                char* outCursor = reinterpret_cast<char*>(out);
                std::size_t inLeft = 1;
                std::size_t outLeft = sizeof out;
                if (iconv(converter, &inCursor, &inLeft, &outCursor, &outLeft) != std::size_t(-1) &&
                    outLeft == 2)
                    high[i] = WCHAR(out[0] | (out[1] << 8));
                iconv(converter, nullptr, nullptr, nullptr, nullptr);
            }
            if (converter != iconv_t(-1))
                iconv_close(converter);
        }
    } table;
    return table.high[byte - 0x80];
}

} // namespace host::text
