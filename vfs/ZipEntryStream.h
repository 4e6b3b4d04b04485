#pragma once
// The stream over one entry of a ZIP archive: a section of a clone of the archive stream, read
// through an inflating filter when the entry is deflated. Positions and sizes are those of the
// uncompressed data.

#include "vfs/CodecFilter.h"
#include "vfs/SectionStream.h"
#include "vfs/ZipEntry.h"
#include "vfs/ZlibCodec.h"

#include <cstdint>

namespace vfs {

class ZipEntryStream final : public SectionStream {
  public:
    ZipEntryStream();
    ~ZipEntryStream() override;

    // Closes, then takes `source` (a clone of the archive stream, owned from now on, even on
    // failure) and serves `entry`'s data from its start. A deflated entry that is not encrypted is
    // inflated; other entries are delivered as stored. False when the source cannot be moved to
    // the data or the inflater cannot start; the stream is then closed. `dataBytes` is how many
    // bytes of data the archive holds for the entry where that is known apart from its sizes (the
    // distance to a data descriptor): an entry delivered as stored never reads beyond them.
    bool open(Stream* source, const ZipEntry& entry, std::uint64_t dataBytes = UINT64_MAX);

    // Detaches the inflater from the source, then destroys the source.
    void close() override;
    // In a deflated entry a seek ahead inflates up to the target; a seek back restarts inflation
    // at the entry's start and inflates up to the target. False, with the position where the data
    // ended, when the entry's data ends before the target.
    bool seek(std::int64_t offset, char whence) override;

    [[nodiscard]] bool isInflating() const { return inflating_; }

  private:
    bool startInflation();
    bool skipTo(std::uint64_t target);

    ZlibCodec codec_;
    CodecFilter filter_{&codec_, nullptr};
    bool inflating_ = false;
};

} // namespace vfs
