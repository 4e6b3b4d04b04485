#pragma once
// Reads the configuration entry field by field, the way the loader and every effect's Load read
// their records, and keeps what is needed to say where reading went wrong: the entry's name, the
// byte offset, and the place in the disk (song, scene, layer, effect) being read.
//
// A field that runs past the end of the data is an error of the content: the reader zero-fills
// what is missing, remembers the first such error (later reads then deliver zeros without
// touching the stream), and the loader stops at its next check of failed(). Counts read from
// the file are never trusted to size anything: loops stop as soon as failed() is set.

#include "platform/printfFormat.h"

#include <cstdarg>
#include <cstdint>

namespace vfs {
class Stream;
}

namespace effects {

class RecordReader {
  public:
    // `entryName` names the entry in messages ("musicdisk.cfg"); it must outlive the reader.
    RecordReader(vfs::Stream& stream, const char* entryName);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Reads `count` bytes; on a short read zero-fills the rest, records "<what> runs past the end
    // of the data" with the offset, and returns false. `what` names the field ("aspect").
    bool read(void* buffer, std::uint32_t count, const char* what);
    std::int32_t readInt32(const char* what);
    float readFloat(const char* what);
    // One byte; nonzero is true.
    bool readFlag(const char* what);
    // A zero-terminated string: a new allocator block (tag 0x30) holding the bytes up to and
    // including the zero. A string cut short by the end of the data is an error (the block then
    // holds what was read, terminated). Null only when memory runs out.
    [[nodiscard]] char* readCString(const char* what);

    // Records an error of the content found by the caller (an unknown effect type, a file name
    // leaving its folder), printf-style; the reader's place and offset are added. Only the first
    // error is kept.
    void fail(const char* format, ...) MD_PRINTF_FORMAT(2, 3);
    // fail() at a given offset: where the field concerned began (taken from offset() before it).
    void failAt(std::uint64_t offset, const char* format, ...) MD_PRINTF_FORMAT(3, 4);

    [[nodiscard]] bool failed() const { return failed_; }
    // The first error as a whole sentence: "musicdisk.cfg, scene 2, layer 0, effect 3 (type 6),
    // byte offset 181: ..."; empty while there is none.
    [[nodiscard]] const char* error() const { return error_; }

    // Bytes consumed so far (the offset of the next field).
    [[nodiscard]] std::uint64_t offset() const { return offset_; }

    // The place in the disk that messages name, printf-style ("song 2", "scene 1, layer 0,
    // effect 4 (type 0)").
    void setPlace(const char* format, ...) MD_PRINTF_FORMAT(2, 3);
    void clearPlace() { place_[0] = 0; }
    [[nodiscard]] const char* place() const { return place_; }

    [[nodiscard]] vfs::Stream& stream() { return stream_; }
    [[nodiscard]] const char* entryName() const { return entryName_; }

  private:
    void failWithOffset(std::uint64_t offset, const char* format, std::va_list arguments);

    vfs::Stream& stream_;
    const char* entryName_;
    std::uint64_t offset_ = 0;
    bool failed_ = false;
    char place_[96] = {};
    char error_[512] = {};
};

// Reads a zero-terminated string from a configuration stream as the loader's design does: a new
// block (tag 0x30) with the bytes up to and including the first zero; at the end of the data the
// string ends with the last byte read, terminated. Empty when the stream is already at its end.
[[nodiscard]] char* ReadCString(vfs::Stream& stream);

} // namespace effects
