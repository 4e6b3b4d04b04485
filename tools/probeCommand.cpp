// mdtool probe FILE...: what the audio engine makes of each file, and how fast it decodes it.

#include "host/audio/Engine.h"
#include "tools/commands.h"
#include "tools/messages.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace tools {

namespace {

using namespace host::audio;

// Plays `channel` on the manual clock until it ends; frames heard, and the seconds it took.
// Stops after `limit` frames, for a file whose end never comes.
std::uint64_t decodeWhole(Engine& engine, Handle channel, std::uint64_t limit, double& seconds) {
    constexpr std::uint32_t kPiece = 4096;
    const auto start = std::chrono::steady_clock::now();
    if (!engine.channelPlay(channel, true))
        return 0;
    for (std::uint64_t mixed = 0; mixed < limit && engine.channelIsActive(channel) == kActivePlaying;
         mixed += kPiece)
        engine.advance(kPiece);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return engine.channelGetPosition(channel, kPositionBytes) / kBytesPerFrame;
}

bool probeFile(Engine& engine, const char* path) {
    // Sampled audio first: libsndfile knows its formats by their headers, while some module
    // formats have hardly any.
    bool isStream = true;
    Handle channel = engine.streamCreateFile(path, 0, 0, kStreamPrescan);
    if (channel == 0) {
        isStream = false;
        channel = engine.musicLoad(path, 0, 0, kMusicPrescan, 0);
    }
    if (channel == 0) {
        fail("%s: not a module or sampled audio file the engine reads", path);
        return false;
    }
    ChannelInfo info;
    if (!engine.channelGetInfo(channel, &info))
        return false;
    const std::uint64_t bytes = engine.channelGetLength(channel, kPositionBytes);
    const bool lengthKnown = bytes != kPositionFailed;
    const std::uint64_t length = lengthKnown ? bytes / kBytesPerFrame : 0;
    std::printf("%s\n", readable(path).c_str());
    std::printf("  kind:     %s\n", isStream ? "stream" : "module");
    std::printf("  format:   %s\n", info.format);
    std::printf("  channels: %" PRIu32 "\n", info.chans);
    std::printf("  rate:     %" PRIu32 " Hz%s\n", info.freq,
                info.freq != kOutputRate ? ", played at 44100 Hz" : "");
    if (lengthKnown)
        std::printf("  length:   %.3f s (%" PRIu64 " frames)\n", double(length) / kOutputRate, length);
    else
        std::printf("  length:   unknown\n");
    // A second past the end, or an hour for a file that does not tell its length.
    const std::uint64_t limit = (lengthKnown ? length : 3600 * std::uint64_t(kOutputRate)) + kOutputRate;
    double seconds = 0;
    const std::uint64_t decoded = decodeWhole(engine, channel, limit, seconds);
    const double speed = seconds > 0 ? double(decoded) / kOutputRate / seconds : 0;
    std::printf("  decoded:  %" PRIu64 " frames in %.3f s: %.1fx real time\n", decoded, seconds, speed);
    if (isStream)
        engine.streamFree(channel);
    else
        engine.musicFree(channel);
    return true;
}

} // namespace

int probeFiles(Arguments arguments) {
    Engine engine;
    if (!engine.initManualClock())
        return fail("the audio engine does not start");
    int exitCode = 0;
    for (const char* path : arguments)
        if (!probeFile(engine, path))
            exitCode = 1;
    if (std::fflush(stdout) != 0)
        exitCode = 1;
    return exitCode;
}

} // namespace tools
