// The code page's upper half as the system's converter (MultiByteToWideChar) gives it, looked up
// once.

#include "host/text/codePage.h"

#include "host/os/windowsApi.h" // last: see there

namespace host::text {

WCHAR windows1252ToUtf16(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0)
        return WCHAR(byte); // ASCII and Latin-1 share their values with Unicode
    static const struct Table {
        WCHAR high[32];
        Table() {
            for (int i = 0; i < 32; ++i) {
                high[i] = WCHAR(0x80 + i);
                const char in = char(0x80 + i);
                wchar_t out[2] = {};
                // Bytes the code page leaves undefined fail here and keep their own value, as
                // they do on the other systems.
                if (::MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1)
                    high[i] = WCHAR(out[0]);
            }
        }
    } table;
    return table.high[byte - 0x80];
}

} // namespace host::text
