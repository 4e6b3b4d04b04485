// Splits arbitrary command-line text with the tokenizer: the count must match the split, and
// every argument must lie inside the text.

#include "platform/commandLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const std::uint32_t count = platform::countCommandLineArguments(text.data());
    std::vector<char*> arguments(count + 1, nullptr);
    const std::uint32_t split = platform::splitCommandLine(text.data(), arguments.data(), count);
    if (split != count)
        std::abort();
    for (std::uint32_t i = 0; i < split; ++i) {
        const char* argument = arguments[i];
        if (argument < text.data() || argument + std::strlen(argument) >= text.data() + text.size())
            std::abort();
    }
    return 0;
}
