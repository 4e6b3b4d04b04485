#pragma once
// Sample data and zlib's own deflate and inflate, for checking the codec and the codec filter
// against an independent implementation of the format.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace vfs::testing {

// Text-like data with repeats and some noise, so that it compresses but not trivially.
inline std::string sampleData(std::size_t size) {
    std::string data;
    data.reserve(size);
    std::uint32_t state = 12345;
    const char* words[] = {"music ", "disk ", "stream ", "filter ", "inflate ", "deflate ", "\n"};
    while (data.size() < size) {
        state = state * 1103515245u + 12345u;
        if ((state >> 28) == 0)
            data += char(state >> 16);
        else
            data += words[(state >> 16) % 7];
    }
    data.resize(size);
    return data;
}

// Bytes that deflate cannot shrink (the top byte of each step of a generator), the same for the
// same seed.
inline std::string incompressibleData(std::size_t size, std::uint32_t seed) {
    std::string data(size, '\0');
    for (char& c : data)
        c = char((seed = seed * 1664525u + 1013904223u) >> 24);
    return data;
}

// Deflates `data` in one go with zlib. With `syncFlushOnly` the stream is not finished: it ends
// byte-aligned after a sync flush, ready for more blocks.
inline std::string zlibDeflate(const std::string& data, int windowBits, bool syncFlushOnly = false) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, syncFlushOnly ? Z_SYNC_FLUSH : Z_FINISH);
    const bool ok = syncFlushOnly ? result == Z_OK : result == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok ? out : std::string();
}

// Inflates a complete stream with zlib; empty when zlib rejects it or it does not end.
inline std::string zlibInflate(const std::string& compressed, int windowBits) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return {};
    std::string out;
    char piece[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = uInt(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(piece, sizeof piece - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

inline std::uint32_t zlibCrc(const std::string& data) {
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

} // namespace vfs::testing
