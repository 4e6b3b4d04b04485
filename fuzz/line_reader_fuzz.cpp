// Reads arbitrary bytes line by line from a memory stream. Every call must terminate its line
// within 79 characters and report a consistent length, the reading must reach the end, and on a
// seekable stream every byte that is not a line end must come out exactly once, in order.

#include "vfs/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    // Zero bytes would end the stored lines early as C strings: read them as another byte.
    std::string bytes(reinterpret_cast<const char*>(input), size);
    for (char& byte : bytes)
        if (byte == '\0')
            byte = 'Z';
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    vfs::MemoryStream stream;
    stream.openPointer(data, size);

    char peeked[4];
    stream.peek32(peeked);
    if (stream.channel().tell() != 0) // peeking never moves a seekable stream
        std::abort();

    std::string delivered;
    char line[vfs::kLineBufferBytes];
    for (std::size_t calls = 0;; ++calls) {
        if (calls > size + 2)
            std::abort(); // every call consumes a byte, or reports the end
        std::memset(line, 'x', sizeof line);
        const std::int32_t result = stream.readLine(line);
        const std::size_t length = strnlen(line, sizeof line);
        if (length >= sizeof line || (result >= 0 && std::size_t(result) != length))
            std::abort();
        delivered.append(line, length);
        if (result == -2)
            break;
    }

    std::string expected;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != '\r' && data[i] != '\n')
            expected += char(data[i]);
    if (delivered != expected)
        std::abort();
    return 0;
}
