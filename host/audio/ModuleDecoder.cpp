#include "host/audio/ModuleDecoder.h"

#include "host/audio/constants.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace host::audio {

// The loader flags and what each becomes in libopenmpt:
//
//   kSampleLoop (4)                  repeat count -1: the song plays forever, going back to its
//                                    restart position at the end. Without it the song plays once
//                                    and stops at its end ("play.at_end" = "stop", no fade-out).
//   kMusicNonInterpolated (0x10000)  interpolation filter length 1 (zero-order hold); it wins when
//                                    kMusicSincInterpolated is set too.
//   kMusicSincInterpolated (0x800000) interpolation filter length 8 (windowed sinc).
//   neither                          interpolation filter length 2 (linear): the default.
//   kMusicRamp (0x200)               volume ramping at libopenmpt's recommended strength (-1).
//   kMusicRampSensitive (0x400)      volume ramping at strength 1, the shortest ramps: clicks are
//                                    smoothed while sharp attacks stay sharp. kMusicRamp wins when
//                                    both are set.
//   neither                          no volume ramping (strength 0): the default.
//   kMusicPt1Mod (0x4000)            "render.resampler.emulate_amiga" on: Paula chip emulation for
//                                    Amiga formats; it overrides the interpolation filter there.
//   kMusicPrescan (0x20000)          nothing to do: the exact length is always known.
//   every other bit                  accepted and ignored.
ModuleRenderSettings moduleRenderSettings(std::uint32_t flags) {
    ModuleRenderSettings settings;
    if (flags & kMusicNonInterpolated)
        settings.interpolationTaps = 1;
    else if (flags & kMusicSincInterpolated)
        settings.interpolationTaps = 8;
    if (flags & kMusicRamp)
        settings.rampingStrength = -1;
    else if (flags & kMusicRampSensitive)
        settings.rampingStrength = 1;
    settings.amigaResampler = (flags & kMusicPt1Mod) != 0;
    settings.loop = (flags & kSampleLoop) != 0;
    return settings;
}

namespace {

std::string metadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    return text;
}

} // namespace

std::unique_ptr<ModuleDecoder> ModuleDecoder::create(const SourceFile& file, std::uint32_t flags) {
    std::vector<std::uint8_t> bytes;
    if (!file.readAll(bytes) || bytes.empty())
        return nullptr;
    // libopenmpt copies what it needs; the file's bytes can go once the module exists.
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (!module)
        return nullptr;
    const ModuleRenderSettings settings = moduleRenderSettings(flags);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    settings.interpolationTaps);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    settings.rampingStrength);
    openmpt_module_ctl_set_boolean(module, "render.resampler.emulate_amiga", settings.amigaResampler ? 1 : 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    openmpt_module_set_repeat_count(module, settings.loop ? -1 : 0);

    std::unique_ptr<ModuleDecoder> decoder(new ModuleDecoder(module, settings.loop));
    const double seconds = openmpt_module_get_duration_seconds(module);
    decoder->length_ = seconds > 0 ? std::uint64_t(std::llround(seconds * kOutputRate)) : 0;
    SourceDescription& description = decoder->description_;
    description.rate = kOutputRate;
    description.channels = std::uint32_t(std::max(0, openmpt_module_get_num_channels(module)));
    description.format = metadata(module, "type");
    const std::string tracker = metadata(module, "tracker");
    const std::string longType = metadata(module, "type_long");
    if (!longType.empty())
        description.format += ": " + longType;
    if (!tracker.empty())
        description.format += " (" + tracker + ")";
    return decoder;
}

ModuleDecoder::ModuleDecoder(openmpt_module* module, bool loop) : module_(module), loop_(loop) {}

ModuleDecoder::~ModuleDecoder() {
    openmpt_module_destroy(module_);
}

std::uint32_t ModuleDecoder::render(float* out, std::uint32_t frames) {
    // A song played once delivers exactly its prescanned length: libopenmpt's own end can differ
    // from the duration by a few frames when ticks are not whole frames, so it is cut or padded.
    if (!loop_)
        frames = std::uint32_t(std::min<std::uint64_t>(frames, length_ - std::min(length_, rendered_)));
    std::uint32_t done = 0;
    while (done < frames) {
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(
            module_, std::int32_t(kOutputRate), frames - done, out + 2 * done);
        if (got == 0)
            break;
        done += std::uint32_t(got);
    }
    if (!loop_ && done < frames) {
        std::fill(out + 2 * done, out + 2 * frames, 0.0f);
        done = frames;
    }
    rendered_ += done;
    return done;
}

bool ModuleDecoder::rewind() {
    openmpt_module_set_position_seconds(module_, 0.0);
    rendered_ = 0;
    return true;
}

} // namespace host::audio
