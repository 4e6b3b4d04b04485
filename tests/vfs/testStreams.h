#pragma once
// Streams and filters for the stream tests: a non-seekable pipe over bytes, filters that map
// every byte in either direction, and a guard for the process-wide channel settings.

#include "vfs/BufferedChannel.h"
#include "vfs/MemoryStream.h"
#include "vfs/StreamFilter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vfs::testing {

// Streams made while the guard lives get buffered channels of the given sizes; the settings from
// before come back when it goes, even after a failed assertion.
class ScopedBufferedChannels {
  public:
    explicit ScopedBufferedChannels(std::uint32_t readBufferBytes, std::uint32_t writeBufferBytes)
        : saved_(channelSettings()) {
        channelSettings() = {makeBufferedChannel, readBufferBytes, writeBufferBytes};
    }
    ~ScopedBufferedChannels() { channelSettings() = saved_; }
    ScopedBufferedChannels(const ScopedBufferedChannels&) = delete;
    ScopedBufferedChannels& operator=(const ScopedBufferedChannels&) = delete;

  private:
    ChannelSettings saved_;
};

// A non-seekable stream over a byte string that also records what is written to it.
class PipeStream final : public Stream {
  public:
    explicit PipeStream(std::string input, std::uint32_t modeFlags = 0)
        : Stream(modeFlags), input_(std::move(input)) {}
    ~PipeStream() override { prepareReopen(); }

    std::uint32_t kind() const override { return 99; }
    Stream* clone(std::uint32_t) override { return nullptr; }
    bool isOpen() const override { return true; }
    bool eof() const override { return eof_; }
    void close() override {}
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override {
        ++rawReads;
        const std::size_t left = input_.size() - position_;
        if (count > left) {
            eof_ = true;
            count = std::uint32_t(left);
        }
        input_.copy(static_cast<char*>(buffer), count, position_);
        position_ += count;
        return count;
    }
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override {
        ++rawWrites;
        output.append(static_cast<const char*>(buffer), count);
        return count;
    }
    std::uint64_t tell() const override { return position_; }
    bool truncate() override { return false; }

    std::string output;
    int rawReads = 0;
    int rawWrites = 0;

  private:
    std::string input_;
    std::size_t position_ = 0;
    bool eof_ = false;
};

// Maps every byte passing through: on reads after fetching input, on writes before passing on.
class ByteMapFilter final : public StreamFilter {
  public:
    using Map = std::uint8_t (*)(std::uint8_t);
    explicit ByteMapFilter(Map map) : map_(map) {}
    ~ByteMapFilter() override {
        if (host())
            host()->detach(*this);
    }

    bool onAttachReader() override {
        ++attachCount;
        return acceptAttach;
    }
    bool onAttachWriter() override {
        ++attachCount;
        return acceptAttach;
    }
    bool onDetachReader() override {
        ++detachCount;
        return true;
    }
    bool onDetachWriter() override {
        ++detachCount;
        return true;
    }

    std::uint32_t read(void* buffer, std::uint32_t count) override {
        const std::uint32_t got = readDelegate().invoke(buffer, count);
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t i = 0; i < got; ++i)
            bytes[i] = map_(bytes[i]);
        return got;
    }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        std::vector<std::uint8_t> mapped(static_cast<const std::uint8_t*>(buffer),
                                         static_cast<const std::uint8_t*>(buffer) + count);
        for (auto& byte : mapped)
            byte = map_(byte);
        return writeDelegate().invoke(mapped.data(), count);
    }

    bool acceptAttach = true;
    int attachCount = 0;
    int detachCount = 0;

  private:
    Map map_;
};

inline std::uint8_t addOne(std::uint8_t b) {
    return std::uint8_t(b + 1);
}
inline std::uint8_t subtractOne(std::uint8_t b) {
    return std::uint8_t(b - 1);
}
inline std::uint8_t flipCase(std::uint8_t b) {
    return std::uint8_t(b ^ 0x20);
}

// Reads everything left through the stream's channel.
inline std::string readAll(Stream& stream, std::uint32_t piece = 7) {
    std::string result;
    std::vector<char> buffer(piece);
    while (std::uint32_t got = stream.channel().read(buffer.data(), piece))
        result.append(buffer.data(), got);
    return result;
}

} // namespace vfs::testing
