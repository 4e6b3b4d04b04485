// mdtool render ARCHIVE --time T [--song N] [--size WxH] [--frames K --every DT] -o FRAME.png:
// frames of a disk drawn off screen as the player would show them, written as PNG pictures.

#include "app/DiskPreview.h"
#include "host/gfx/images.h"
#include "tools/commands.h"
#include "tools/messages.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tools {

namespace {

// Seconds as "12", "1.5" or "1.5s"; false for anything else.
bool parseSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    // errno is cleared because strtod sets it only on failure. ERANGE and the non-finite values
    // "inf" and "nan" are rejected. "1.5s" is accepted once the 's' is skipped, while "1.5ms" is
    // left with "ms" and fails.
    errno = 0;
    seconds = std::strtod(text, &end);
    if (end == text || errno != 0 || !std::isfinite(seconds))
        return false;
    if (*end == 's')
        ++end;
    return *end == 0;
}

bool parseCount(const char* text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // The whole text must be consumed and lie within [minimum, maximum]; "12abc" stops at 'a' and
    // is rejected.
    return end != text && *end == 0 && errno == 0 && value >= minimum && value <= maximum;
}

// "WxH" with both between 1 and 16384.
bool parseSize(const char* text, std::uint32_t& width, std::uint32_t& height) {
    // The text is split at the first 'x': "640x480" parses as 640 and 480, while "640x480x2" fails
    // because "480x2" is not wholly a number.
    const char* cross = std::strchr(text, 'x');
    if (!cross)
        return false;
    long w = 0, h = 0;
    const std::string left(text, cross);
    return parseCount(left.c_str(), 1, 16384, w) && parseCount(cross + 1, 1, 16384, h) &&
           (width = std::uint32_t(w), height = std::uint32_t(h), true);
}

// FRAME.png for one frame; FRAME-000.png, FRAME-001.png... for a sequence.
std::string framePath(const std::string& output, std::int32_t index, bool sequence) {
    if (!sequence)
        return output;
    char number[16];
    // The index takes at least three digits: 7 gives "-007" and 1234 gives "-1234".
    std::snprintf(number, sizeof number, "-%03d", int(index));
    const std::size_t slash = output.find_last_of('/');
    const std::size_t dot = output.find_last_of('.');
    // A dot counts as an extension only after the last slash: "shots/frame.png" becomes
    // "shots/frame-000.png", while "out.d/frame" becomes "out.d/frame-000.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? output.substr(0, dot) + number + output.substr(dot) : output + number + ".png";
}

// The frame as an opaque RGB PNG.
bool writePng(const std::string& path, const app::PreviewFrame& frame) {
    return host::gfx::writePng(path.c_str(), frame.pixels, int(frame.width), int(frame.height),
                               host::gfx::PngAlpha::Drop);
}

} // namespace

int renderFrames(Arguments arguments) {
    const char* archive = nullptr;
    const char* output = nullptr;
    bool haveTime = false;
    bool haveEvery = false;
    app::PreviewOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char* argument = arguments[i];
        // A lone "-" is taken as the archive, not as an option.
        const bool isOption = argument[0] == '-' && argument[1] != 0;
        if (!isOption) {
            if (archive)
                return fail("render: more than one archive given ('%s' and '%s')", archive, argument);
            archive = argument;
            continue;
        }
        // Every option takes a value, which is consumed by advancing i.
        if (i + 1 >= arguments.size())
            return fail("render: %s needs a value", argument);
        const char* value = arguments[++i];
        long number = 0;
        if (std::strcmp(argument, "--time") == 0) {
            if (!parseSeconds(value, options.seconds))
                return fail("render: --time '%s' is not a time in seconds (12, 1.5 or 1.5s)", value);
            haveTime = true;
        } else if (std::strcmp(argument, "--song") == 0) {
            // Song numbers start at 0 and may go up to INT32_MAX.
            if (!parseCount(value, 0, INT32_MAX, number))
                return fail("render: --song '%s' is not a song number (0 is the first)", value);
            options.song = std::int32_t(number);
        } else if (std::strcmp(argument, "--size") == 0) {
            if (!parseSize(value, options.width, options.height))
                return fail("render: --size '%s' is not WIDTHxHEIGHT (1 to 16384 each)", value);
        } else if (std::strcmp(argument, "--frames") == 0) {
            if (!parseCount(value, 1, 100000, number))
                return fail("render: --frames '%s' is not a count from 1 to 100000", value);
            options.frames = std::int32_t(number);
        } else if (std::strcmp(argument, "--every") == 0) {
            if (!parseSeconds(value, options.everySeconds) || options.everySeconds <= 0.0)
                return fail("render: --every '%s' is not a positive time in seconds", value);
            haveEvery = true;
        } else if (std::strcmp(argument, "-o") == 0) {
            output = value;
        } else {
            return fail("render: unknown option '%s'", argument);
        }
    }
    if (!archive)
        return fail("render: no archive given");
    if (!haveTime)
        return fail("render: --time is missing");
    if (!output)
        return fail("render: -o FRAME.png is missing");
    // --every is required only for a sequence; a single frame is drawn at --time alone.
    if (options.frames > 1 && !haveEvery)
        return fail("render: --frames needs --every, the song time between frames");

    const bool sequence = options.frames > 1;
    // The preview works in the archive's folder (songs are found there): name the pictures by
    // where the caller stands.
    std::error_code failed;
    // Made absolute before rendering; on failure the message quotes the argument as it was given.
    const std::string outputPath = pathText(std::filesystem::absolute(pathFromText(output), failed));
    if (failed)
        return fail("render: '%s': %s", output, failed.message().c_str());
    const std::filesystem::path folder = pathFromText(outputPath).parent_path();
    // The output folder is made before rendering, so a failed frame write comes from the file
    // itself.
    if (!std::filesystem::is_directory(folder, failed) && !std::filesystem::create_directories(folder, failed))
        return fail("render: cannot make the folder '%s': %s", pathText(folder).c_str(), failed.message().c_str());
    std::string error;
    // The callback names and writes each frame, prints one line for it, and answers false with
    // `why` filled when a picture cannot be written; renderPreview's failure text arrives in
    // `error`.
    const bool rendered = app::renderPreview(
        archive, options,
        [&](const app::PreviewFrame& frame, std::string& why) {
            const std::string path = framePath(outputPath, frame.index, sequence);
            if (!writePng(path, frame)) {
                why = "cannot write '" + path + "'";
                return false;
            }
            std::printf("%s  song %d at %.3f s, %ux%u\n", readable(path).c_str(), int(options.song),
                        frame.seconds, frame.width, frame.height);
            return true;
        },
        error);
    if (!rendered)
        return fail("render: %s", error.c_str());
    // Zero only once renderPreview has reported success.
    return 0;
}

} // namespace tools
