// Writes the seeds of every fuzz target into <corpus folder>/<target>/seed-*: small valid inputs
// of each kind, made with the project's own writers; and the regression inputs,
// <target>/regression-*: the smallest inputs that show faults found before, each built by hand
// below. Run by fuzz/make-corpus.sh, which adds the archives of other ZIP writers.
//
//   make_fuzz_seeds CORPUS_FOLDER

#include "support/fuzzSupport.h"
#include "support/sampleMedia.h"

#include "content/ConfigurationWriter.h"
#include "content/DiskDescription.h"
#include "tools/diskYamlWriter.h"
#include "vfs/ZipArchive.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Bytes;

// What a disk's names refer to: inside the content fuzzer's archive ("a.png") or beside the YAML
// fuzzer's description ("images/a.png").
struct Names {
    std::string imagePrefix;
    std::string frameList;
};

// One record of each effect type, textures 0 to 5 and the frame list.
std::vector<content::EffectRecord> everyEffect(const Names& names) {
    using namespace content;
    std::vector<EffectRecord> effects;
    ImageEffectRecord image;
    image.texture = 0;
    image.fadeIn = 100;
    effects.emplace_back(image);
    ButtonEffectRecord button;
    button.x = -0.5f, button.y = -0.5f, button.width = 0.25f, button.height = 0.25f;
    button.normal.texture = 1;
    button.hover.texture = 2;
    button.command = 5;
    button.argument = 1;
    effects.emplace_back(button);
    BouncingEQVisualizerRecord bouncing;
    bouncing.analysis.barCount = 8;
    effects.emplace_back(bouncing);
    AnimationEffectRecord animation;
    animation.listName = names.frameList;
    animation.frameDuration = 50;
    effects.emplace_back(animation);
    SongNameEffectRecord songName;
    songName.fontName = "Liberation Sans";
    songName.height = 0.2f;
    effects.emplace_back(songName);
    SliderBarEffectRecord slider;
    slider.texture = 3;
    slider.height = 0.1f;
    effects.emplace_back(slider);
    VerticalScrollerEffectRecord scroller;
    scroller.text = "Credits\r\nfuzz seed\r\n";
    scroller.fontName = "Liberation Sans";
    scroller.fontHeight = 12;
    scroller.signal = 1;
    effects.emplace_back(scroller);
    VerticalEQBarsVisualizerRecord bars;
    bars.analysis.barCount = 16;
    effects.emplace_back(bars);
    PlasmaVisualizerRecord plasma;
    plasma.columns = 8;
    plasma.rows = 6;
    effects.emplace_back(plasma);
    BeatFlowerVisualizerRecord flower;
    effects.emplace_back(flower);
    ToggledImageEffectRecord toggled;
    toggled.texture = 4;
    toggled.signal = 1;
    effects.emplace_back(toggled);
    return effects;
}

// A disk whose main scene shows `effects` in one layer; with `songScenes` it has every kind of song,
// each with its scene.
content::DiskDescription diskWith(const Names& names, std::vector<content::EffectRecord> effects,
                                  bool songScenes) {
    using namespace content;
    DiskDescription disk;
    disk.title = "fuzz seed";
    // Every kind of song only with scenes for the songs: loading songs is the slow part of a run.
    disk.songs = {{"song.mod", "Module", false, 0}};
    if (songScenes)
        disk.songs = {{"song.mod", "Module", false, 0},
                      {"song.xm", "Extended", false, 0x10000},
                      {"song.wav", "Wave", true, 0},
                      {"song.flac", "Lossless", true, 0},
                      {"song.ogg", "Vorbis", true, 0}};
    for (const std::string& extension : fuzzsupport::kImageExtensions)
        disk.textures.push_back(names.imagePrefix + "a." + extension);
    LayerRecord shown;
    shown.intervals = {{0, 44100}, {88200, 2147483647}};
    shown.effects = std::move(effects);
    LayerRecord intro;
    intro.intervals = {{0, 1000}};
    ImageEffectRecord background;
    background.texture = 0;
    intro.effects.emplace_back(background);
    disk.scenes = {SceneRecord{{intro}}, SceneRecord{{shown}}};
    if (songScenes)
        for (std::size_t i = 0; i < disk.songs.size(); ++i)
            disk.scenes.push_back(SceneRecord{{intro}});
    return disk;
}

bool write(const fs::path& path, const Bytes& bytes) {
    if (bytes.empty() || !fuzzsupport::writeFile(path.string(), bytes)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool write(const fs::path& path, const std::string& text) {
    return write(path, Bytes(text.begin(), text.end()));
}

const char* kEffectNames[] = {"image",    "button",  "bouncing-eq", "animation",   "song-name",    "slider",
                              "scroller", "eq-bars", "plasma",      "beat-flower", "toggled-image"};

bool writeDisks(const fs::path& corpus) {
    bool ok = true;
    const Names archiveNames{"", "frames.txt"};
    const Names folderNames{"images/", "images/frames.txt"};
    const std::vector<content::EffectRecord> archiveEffects = everyEffect(archiveNames);
    const std::vector<content::EffectRecord> folderEffects = everyEffect(folderNames);
    for (std::size_t i = 0; i < archiveEffects.size(); ++i) {
        const std::string name = std::string("seed-") + kEffectNames[i];
        const Bytes entry = content::writeConfiguration(diskWith(archiveNames, {archiveEffects[i]}, false));
        ok = write(corpus / "content_reader_fuzz" / name, entry) && ok;
        ok = write(corpus / "configuration_reader_fuzz" / name, entry) && ok;
        const tools::YamlText yaml =
            tools::writeDiskYaml(diskWith(folderNames, {folderEffects[i]}, false), name);
        ok = yaml.ok() && write(corpus / "disk_yaml_fuzz" / (name + ".yaml"), yaml.text) && ok;
    }
    const Bytes all = content::writeConfiguration(diskWith(archiveNames, archiveEffects, true));
    ok = write(corpus / "content_reader_fuzz" / "seed-every-effect", all) && ok;
    ok = write(corpus / "configuration_reader_fuzz" / "seed-every-effect", all) && ok;
    const tools::YamlText yaml =
        tools::writeDiskYaml(diskWith(folderNames, folderEffects, true), "every effect");
    ok = yaml.ok() && write(corpus / "disk_yaml_fuzz" / "seed-every-effect.yaml", yaml.text) && ok;
    return ok;
}

bool writeMedia(const fs::path& corpus, const std::string& scratch) {
    bool ok = true;
    for (const std::string& extension : fuzzsupport::kImageExtensions) {
        ok = write(corpus / "image_fuzz" / ("seed-8x6." + extension),
                   fuzzsupport::sampleImage(extension, 8, 6)) &&
             ok;
        ok = write(corpus / "image_fuzz" / ("seed-33x1." + extension),
                   fuzzsupport::sampleImage(extension, 33, 1)) &&
             ok;
    }
    // The first byte says how the song is loaded: bit 0 stream, bit 1 looping, bits 2 to 4 the
    // module's loader flags.
    const std::pair<const char*, std::uint8_t> modes[] = {
        {"", 0}, {"-loop", 2}, {"-ramp", 4}, {"-sinc", 5 << 2}};
    for (const std::string& extension : fuzzsupport::kModuleExtensions)
        for (const auto& [suffix, mode] : modes) {
            Bytes song{mode};
            const Bytes file = fuzzsupport::sampleModule(extension);
            song.insert(song.end(), file.begin(), file.end());
            ok = write(corpus / "song_fuzz" / ("seed-" + extension + suffix), song) && ok;
        }
    for (const std::string& extension : fuzzsupport::kStreamExtensions)
        for (const std::uint8_t mode : {1, 3}) {
            Bytes song{mode};
            const Bytes file = fuzzsupport::sampleStream(extension, scratch);
            song.insert(song.end(), file.begin(), file.end());
            ok = write(corpus / "song_fuzz" / ("seed-" + extension + (mode & 2 ? "-loop" : "")), song) && ok;
        }
    return ok;
}

// Archives written by the project's own writer: empty, one entry, several with a folder.
bool writeArchives(const fs::path& corpus, const std::string& scratch) {
    bool ok = true;
    const std::string text = "musicdisk fuzz seed\r\nline two\r\n";
    const Bytes image = fuzzsupport::sampleImage("png", 8, 6);
    const std::vector<std::vector<std::pair<std::string, Bytes>>> archives = {
        {},
        {{"musicdisk.cfg", Bytes(text.begin(), text.end())}},
        {{"a.png", image}, {"images/frames.txt", Bytes(text.begin(), text.end())}, {"empty", Bytes{}}},
    };
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::string path = scratch + "/archive.zip";
        std::filesystem::remove(path);
        {
            vfs::ZipArchive writer;
            ok = writer.create(path.c_str()) && ok;
            for (const auto& [name, bytes] : archives[i]) {
                static const std::uint8_t none = 0;
                ok = writer.addMemory(bytes.empty() ? &none : bytes.data(), bytes.size(), name.c_str(),
                                      vfs::kZipAddDeflated, 0) &&
                     ok;
            }
            writer.close();
        }
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string name = "seed-own-" + std::to_string(archives[i].size()) + "-entries.zip";
        // An empty archive is an empty file, which a fuzzer always tries anyway.
        if (!bytes.empty()) {
            ok = write(corpus / "zip_fuzz" / name, bytes) && ok;
            ok = write(corpus / "zip_write_fuzz" / name, bytes) && ok;
        }
    }
    return ok;
}

bool writeText(const fs::path& corpus) {
    bool ok = true;
    ok = write(corpus / "line_reader_fuzz" / "seed-crlf", std::string("images/a.png\r\nimages/a.gif\r\n")) &&
         ok;
    ok = write(corpus / "line_reader_fuzz" / "seed-cr-lf", std::string("one\rtwo\nthree\r\n\r\nfour")) && ok;
    ok = write(corpus / "line_reader_fuzz" / "seed-long",
               std::string(100, 'x') + "\n" + std::string(79, 'y') + "\n") &&
         ok;
    ok = write(corpus / "command_line_fuzz" / "seed-quoted",
               std::string("\"C:\\Program Files\\musicdisk.exe\" -window \"a b\" c\\\"d")) &&
         ok;
    ok = write(corpus / "command_line_fuzz" / "seed-plain", std::string("musicdisk.exe -fullscreen")) && ok;
    return ok;
}

// A disk of one scene showing one effect, without songs or textures.
content::DiskDescription diskShowing(content::EffectRecord effect) {
    content::DiskDescription disk;
    disk.title = "r";
    content::LayerRecord layer;
    layer.intervals = {{0, 1}};
    layer.effects.push_back(std::move(effect));
    disk.scenes = {content::SceneRecord{{layer}}};
    return disk;
}

bool writeRegressions(const fs::path& corpus, const std::string& scratch) {
    using namespace content;
    bool ok = true;
    const fs::path content = corpus / "content_reader_fuzz";
    // Bar and band counts from the content size the analysis (a float per bar; 43 per band) and
    // the bar mesh (12 vertices of 16 bytes per bar): these ask for 3 to 4 gigabytes.
    BeatFlowerVisualizerRecord flower;
    flower.analysis.barCount = 3 << 28;
    ok = write(content / "regression-huge-bar-count", writeConfiguration(diskShowing(flower))) && ok;
    flower.analysis.barCount = 36;
    flower.analysis.bandCount = 24000000;
    ok = write(content / "regression-huge-band-count", writeConfiguration(diskShowing(flower))) && ok;
    VerticalEQBarsVisualizerRecord bars;
    bars.analysis.barCount = 20000000;
    ok = write(content / "regression-huge-bar-mesh", writeConfiguration(diskShowing(bars))) && ok;
    // The scroller subtracted its font height from its width in 32 bits.
    VerticalScrollerEffectRecord scroller;
    scroller.text = "a";
    scroller.fontHeight = INT32_MIN + 1;
    ok = write(content / "regression-scroller-font-height-int32-min",
               writeConfiguration(diskShowing(scroller))) &&
         ok;
    // A song with an empty file name stopped the whole disk instead of playing nothing.
    DiskDescription emptyName;
    emptyName.title = "r";
    emptyName.songs = {{"", "no file", false, 0}};
    ok = write(content / "regression-empty-song-file-name", writeConfiguration(emptyName)) && ok;

    // Adding an archive's own file to it copied until the disk was full: the copy read what it
    // had just written. It takes an archive larger than the buffers between reader and writer,
    // of data that does not compress.
    const std::string path = scratch + "/self.zip";
    std::filesystem::remove(path);
    Bytes noise(100000);
    std::uint32_t seed = 7;
    for (std::uint8_t& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 24);
    }
    {
        vfs::ZipArchive writer;
        ok = writer.create(path.c_str()) &&
             writer.addMemory(noise.data(), noise.size(), "noise.bin", vfs::kZipAddDeflated, 0) && ok;
        writer.close();
    }
    std::ifstream in(path, std::ios::binary);
    ok = write(corpus / "zip_write_fuzz" / "regression-archive-added-to-itself.zip",
               Bytes{std::istreambuf_iterator<char>(in), {}}) &&
         ok;

    // A PNM header cut short after its magic number decoded as an image of 0 × 0 pixels.
    ok = write(corpus / "image_fuzz" / "regression-pnm-without-size", std::string("P6")) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    fuzzsupport::setUpChannels();
    const fs::path corpus = argv[1];
    for (const char* target :
         {"content_reader_fuzz", "configuration_reader_fuzz", "disk_yaml_fuzz", "image_fuzz", "song_fuzz",
          "zip_fuzz", "zip_write_fuzz", "line_reader_fuzz", "command_line_fuzz"})
        fs::create_directories(corpus / target);
    const std::string scratch = fuzzsupport::makePrivateFolder("make_fuzz_seeds");
    const bool ok = writeDisks(corpus) && writeMedia(corpus, scratch) && writeArchives(corpus, scratch) &&
                    writeText(corpus) && writeRegressions(corpus, scratch);
    return ok ? 0 : 1;
}
