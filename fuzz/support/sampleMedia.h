#pragma once
// Small, valid files of every kind the product reads, made with the project's own writers (the
// demo's module writers, stb's image writers, libsndfile): the images the texture cache decodes,
// the songs the audio engine plays. The fuzz targets' set-up places them where the product looks
// for them; the seed generator writes them as seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

using Bytes = std::vector<std::uint8_t>;

// An image file of `width` × `height` pixels of a colourful pattern (with an alpha gradient where
// the format has alpha). Extensions: "png", "jpg", "bmp", "tga", "gif".
[[nodiscard]] Bytes sampleImage(const std::string& extension, int width, int height);

// A short tracker song, one pattern of every effect the demo's songs use: "mod" (four channels)
// or "xm" (extended, with a volume envelope).
[[nodiscard]] Bytes sampleModule(const std::string& extension);

// A short sampled sound: "wav" (16-bit PCM), "flac", "ogg" (Vorbis) at 22050 Hz, so that the
// resampler runs too. Empty when libsndfile cannot write the format.
[[nodiscard]] Bytes sampleStream(const std::string& extension, const std::string& scratchFolder);

// Every image and song extension above.
inline const std::vector<std::string> kImageExtensions{"png", "jpg", "bmp", "tga", "gif"};
inline const std::vector<std::string> kModuleExtensions{"mod", "xm"};
inline const std::vector<std::string> kStreamExtensions{"wav", "flac", "ogg"};

} // namespace fuzzsupport
