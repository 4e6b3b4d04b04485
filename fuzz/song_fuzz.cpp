// Loads arbitrary bytes as a song file the way the player does, and plays the start of it. The
// first byte chooses how: bit 0 a sampled-audio stream (else a tracker module), bit 1 looping,
// bits 2 to 4 the module's loader flags (volume ramping, sensitive ramping, the Amiga resampler,
// no interpolation, sinc interpolation); the rest is the file, written to "music/song" in a
// private temporary folder. It is loaded through the audio engine on its manual clock
// (streamCreateFile or musicLoad with the player's prescan flag), played for 8192 frames, and
// loaded again as a decoder of its own (SourceFile, then StreamDecoder or ModuleDecoder) that
// renders up to 16384 frames in pieces of changing size. Loading may fail, but never crash, hang
// or take memory the file cannot explain. Beyond that it checks that:
// - the engine loads the file exactly when a decoder can be made from it;
// - a channel that plays reports the frames heard (never more than were mixed, nor beyond the end of
//   a song that does not loop), its information and a spectrum of finite, non-negative values;
// - a decoder never delivers more frames than asked and only finite samples; one that does not
//   loop delivers fewer only at its end, after which it says it has finished and delivers
//   nothing, and never more than the length it announced.

#include "support/fuzzSupport.h"

#include "host/audio/Decoder.h"
#include "host/audio/Engine.h"
#include "host/audio/ModuleDecoder.h"
#include "host/audio/SourceFile.h"
#include "host/audio/StreamDecoder.h"
#include "host/audio/constants.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "song_fuzz";
constexpr std::uint32_t kPlayedFrames = 8192;    // through the engine, in four pieces
constexpr std::uint32_t kRenderedFrames = 16384; // through a decoder of its own

constexpr std::uint32_t kModuleFlags[] = {0,
                                          host::audio::kMusicRamp,
                                          host::audio::kMusicRampSensitive,
                                          host::audio::kMusicPt1Mod,
                                          host::audio::kMusicNonInterpolated,
                                          host::audio::kMusicSincInterpolated,
                                          host::audio::kMusicRamp | host::audio::kMusicPt1Mod,
                                          host::audio::kMusicSincInterpolated |
                                              host::audio::kMusicRampSensitive};

struct Setting {
    host::audio::Engine* engine = nullptr;
    std::string songPath;
};

Setting setUp() {
    Setting setting;
    setting.engine = new host::audio::Engine;
    if (!setting.engine->initManualClock())
        fuzzsupport::giveUp(kTarget, "no audio engine");
    const std::string folder = fuzzsupport::makePrivateFolder(kTarget);
    std::filesystem::create_directory(folder + "/music");
    setting.songPath = folder + "/music/song";
    return setting;
}

bool finite(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Plays the song through the engine; false when it does not load.
bool play(host::audio::Engine& engine, const char* path, bool isStream, std::uint32_t flags, bool loop) {
    using namespace host::audio;
    const Handle handle = isStream ? engine.streamCreateFile(path, 0, 0, flags | kStreamPrescan)
                                   : engine.musicLoad(path, 0, 0, flags | kMusicPrescan, 0);
    if (handle == 0)
        return false;
    ChannelInfo info;
    if (!engine.channelGetInfo(handle, &info) ||
        info.ctype != (isStream ? kChannelTypeStream : kChannelTypeMusic))
        fuzzsupport::fault(kTarget, "a loaded channel gives no information, or that of the other kind");
    const std::uint64_t length = engine.channelGetLength(handle);
    // Playing from the start rewinds the decoder; a damaged stream whose start cannot be sought
    // again does not play, as the engine promises.
    if (!engine.channelPlay(handle, true)) {
        if (!(isStream ? engine.streamFree(handle) : engine.musicFree(handle)))
            fuzzsupport::fault(kTarget, "a loaded channel is not freed");
        return true;
    }
    static std::int16_t mixed[2 * kPlayedFrames / 4];
    static float spectrum[kFftBins];
    std::uint64_t advanced = 0;
    for (int piece = 0; piece < 4; ++piece) {
        if (!engine.advance(kPlayedFrames / 4, mixed))
            fuzzsupport::fault(kTarget, "the manual clock does not advance");
        advanced += kPlayedFrames / 4;
        const std::uint64_t position = engine.channelGetPosition(handle);
        if (position == kPositionFailed || position > advanced * kBytesPerFrame ||
            (!loop && length != kPositionFailed && position > length))
            fuzzsupport::fault(kTarget, "the position is unknown, beyond the frames mixed or beyond the end");
        const std::uint32_t active = engine.channelIsActive(handle);
        if (active != kActivePlaying && active != kActiveStopped)
            fuzzsupport::fault(kTarget, "a channel is neither playing nor stopped");
        if (engine.channelGetData(handle, spectrum, kDataFft512) != kFftBins * sizeof(float) ||
            !finite(spectrum, kFftBins))
            fuzzsupport::fault(kTarget, "the spectrum is refused or not finite");
        for (float value : spectrum)
            if (value < 0)
                fuzzsupport::fault(kTarget, "the spectrum has a negative value");
    }
    if (!(isStream ? engine.streamFree(handle) : engine.musicFree(handle)))
        fuzzsupport::fault(kTarget, "a loaded channel is not freed");
    return true;
}

// Renders the start of the song through a decoder of its own; false when none can be made.
bool render(const char* path, bool isStream, std::uint32_t flags, bool loop, std::uint32_t seed) {
    using namespace host::audio;
    SourceFile file;
    if (!file.open(path, 0, 0))
        return false;
    std::unique_ptr<Decoder> decoder;
    if (isStream)
        decoder = StreamDecoder::create(std::move(file), loop);
    else
        decoder = ModuleDecoder::create(file, flags | (loop ? kSampleLoop : 0));
    if (!decoder)
        return false;
    static std::vector<float> out(2 * kRenderedFrames);
    const std::uint64_t length = decoder->lengthFrames();
    std::uint64_t total = 0;
    bool ended = false;
    while (total < kRenderedFrames) {
        seed = seed * 1103515245u + 12345u;
        const auto asked =
            std::uint32_t(std::min<std::uint64_t>(1 + (seed >> 8) % 3000, kRenderedFrames - total));
        const std::uint32_t got = decoder->render(out.data(), asked);
        if (got > asked || !finite(out.data(), 2 * std::size_t(got)))
            fuzzsupport::fault(kTarget,
                               "the decoder delivered more frames than asked or a sample that is not finite");
        if (ended && got != 0)
            fuzzsupport::fault(kTarget, "the decoder delivered frames after its end");
        total += got;
        if (!loop && length != kUnknownLength && total > length)
            fuzzsupport::fault(kTarget, "the decoder delivered more frames than its announced length");
        if (got < asked) {
            // A looping song ends only when its start cannot be read again (damaged data); what
            // it delivers then is left alone.
            if (loop)
                break;
            if (!decoder->finished())
                fuzzsupport::fault(kTarget, "the decoder delivered fewer frames than asked before its end");
            if (ended)
                break;
            ended = true;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Setting setting = setUp();
    if (size == 0)
        return 0;
    const bool isStream = data[0] & 1;
    const bool loop = data[0] & 2;
    const std::uint32_t flags = kModuleFlags[(data[0] >> 2) & 7] | (loop ? host::audio::kSampleLoop : 0);
    if (!fuzzsupport::writeFile(setting.songPath, data + 1, size - 1))
        fuzzsupport::giveUp(kTarget, "cannot write the song file");
    const char* path = setting.songPath.c_str();
    const bool played = play(*setting.engine, path, isStream, flags, loop);
    const bool rendered = render(path, isStream, flags, loop, std::uint32_t(size));
    if (played != rendered)
        fuzzsupport::fault(kTarget,
                           "the engine and a decoder of its own disagree about whether the file loads");
    return 0;
}
