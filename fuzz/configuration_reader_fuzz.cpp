// Reads arbitrary bytes as a configuration entry with the authoring tool's reader (the one dump
// and check use). Reading may fail, but never crash, hang or allocate more than the bytes can
// describe. A failed read carries its place and an offset inside the data; a successful one,
// written back, gives the same bytes except where it reported a loss.

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const content::ConfigurationRead read = content::readConfiguration(std::span(data, size));
    if (read.error) {
        if (read.error->offset > size || read.error->what.empty() || read.error->where.empty())
            std::abort();
        return 0;
    }
    for (const content::ConfigurationIssue& loss : read.losses)
        if (loss.offset > size)
            std::abort();
    if (!read.losses.empty())
        return 0;
    const std::vector<std::uint8_t> written = content::writeConfiguration(read.disk);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort(); // a byte sequence the reader accepted without a loss must come back as it was
    return 0;
}
