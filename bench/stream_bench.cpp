// Small reads over a 16 MiB memory stream, through a buffered channel with the application's
// 32768-byte buffers and through a direct channel (every read down the chain to the stream).

#include "vfs/BufferedChannel.h"
#include "vfs/DirectChannel.h"
#include "vfs/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kStreamBytes = 16 << 20;

const std::vector<std::uint8_t>& streamData() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> bytes(kStreamBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 31 + 7);
        return bytes;
    }();
    return data;
}

// Reads of `Piece` bytes, a size known at compile time as in the configuration loader's field reads.
template <typename Channel, std::uint32_t Piece> void readInPieces(benchmark::State& state) {
    constexpr std::uint32_t piece = Piece;
    vfs::channelSettings().readBufferBytes = 32768;
    vfs::channelSettings().writeBufferBytes = 32768;
    vfs::MemoryStream stream;
    if (!stream.openPointer(streamData().data(), kStreamBytes)) {
        state.SkipWithError("cannot open the memory stream");
        return;
    }
    Channel concrete;
    concrete.bindStream(stream);
    // Callers reach a channel through stream.channel(), a pointer whose kind the compiler cannot
    // see: hide it here too, so that no call is devirtualised.
    vfs::StreamChannel* opaque = &concrete;
    benchmark::DoNotOptimize(opaque);
    vfs::StreamChannel& channel = *opaque;
    std::uint8_t buffer[4];
    std::uint64_t total = 0;
    for (auto _ : state) {
        stream.seek(0, 's');
        channel.sync(true, false);
        std::uint32_t sum = 0;
        while (channel.read(buffer, piece) == piece)
            sum += buffer[0];
        benchmark::DoNotOptimize(sum);
        total += kStreamBytes;
    }
    state.SetBytesProcessed(std::int64_t(total));
}

} // namespace

BENCHMARK_TEMPLATE(readInPieces, vfs::BufferedChannel, 1)->Name("BufferedChannel/read1")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readInPieces, vfs::BufferedChannel, 2)->Name("BufferedChannel/read2")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readInPieces, vfs::BufferedChannel, 4)->Name("BufferedChannel/read4")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readInPieces, vfs::DirectChannel, 1)->Name("DirectChannel/read1")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readInPieces, vfs::DirectChannel, 2)->Name("DirectChannel/read2")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readInPieces, vfs::DirectChannel, 4)->Name("DirectChannel/read4")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
