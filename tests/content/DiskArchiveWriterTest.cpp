/*
 * Tests writeDiskArchive by building a disk description and its archive entries, writing them to a
 * temporary file and reopening the result with vfs::ZipArchive. Each entry read back is compared
 * with the bytes that were given, and the configuration entry is compared with
 * writeConfiguration's output. The refusal cases check the order and text of the reported problems
 * and that no file is left at the path. Further cases cover skipping the content checks, replacing
 * an existing file, a path whose folders do not exist, and frameListBytes.
 */
#include "content/DiskArchiveWriter.h"

#include "content/ConfigurationWriter.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"
#include "vfs/testFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace content;
using vfs::testing::TempDir;

namespace {

// Copies the characters as bytes, with no terminating zero, so an empty string gives an empty
// vector.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The whole data of the entry `name` of an opened archive; "<missing>" when there is none.
std::vector<std::uint8_t> entryData(vfs::ZipArchive& archive, const char* name) {
    // A negative index means there is no entry; the "<missing>" marker then makes a failing
    // comparison print a readable value instead of crashing on entryAt.
    const std::int32_t index = archive.findEntry(name);
    if (index < 0)
        return bytesOf("<missing>");
    // The unique_ptr owns the stream, so it is deleted on every return path, including the "<not
    // opened>" one.
    std::unique_ptr<vfs::Stream> stream(archive.openEntry(*archive.entryAt(std::uint32_t(index))));
    if (!stream)
        return bytesOf("<not opened>");
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[100];
    // Reads in 100-byte pieces until read returns zero; the 3000-byte texture entry, for example,
    // arrives in 30 reads.
    while (std::uint32_t got = stream->channel().read(buffer, sizeof buffer))
        data.insert(data.end(), buffer, buffer + got);
    stream->close();
    return data;
}

// A disk using every kind of name the archive must answer: textures and an animation's frames.
DiskDescription animatedDisk() {
    // Every name here is one the archive must answer: texture 0 is "gfx/back.png", texture 1 is
    // "Knob.PNG" (stored as "knob.png"), and the animation names the frame list "anim.txt", whose
    // lines name the frames.
    DiskDescription disk;
    disk.title = "Archive";
    disk.songs = {{.fileName = "tune.xm", .title = "Tune", .isStream = false, .moduleFlags = 0}};
    disk.textures = {"gfx/back.png", "Knob.PNG"};
    LayerRecord layer;
    layer.intervals = {{0, 441000}};
    ImageEffectRecord image;
    image.texture = 0;
    layer.effects.push_back(image);
    AnimationEffectRecord animation;
    animation.listName = "anim.txt";
    layer.effects.push_back(animation);
    SliderBarEffectRecord slider;
    slider.texture = 1;
    layer.effects.push_back(slider);
    // Scene 0 stays empty and the layer goes into scene 1, which is why the refusal test expects
    // the place "scene 1, layer 0, effect 1".
    disk.scenes.resize(2);
    disk.scenes[1].layers.push_back(layer);
    return disk;
}

// Five entries; together with the configuration entry the written archive holds six.
std::vector<ArchiveEntry> animatedEntries() {
    return {
        {"gfx/back.png", bytesOf(std::string(3000, 'b'))},
        {"knob.png", bytesOf("knob")}, // letter case
                                       // differs from the
                                       // texture name
        {"anim.txt", bytesOf("f0.png\n\r\nf1.png")},
        {"f0.png", bytesOf("frame zero")},
        {"f1.png", {}},
    };
}

TEST(DiskArchiveWriter, WritesAnArchiveTheReaderOpensWithTheConfigurationAndEveryEntry) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.file("disk.mdp");
    const DiskDescription disk = animatedDisk();
    const DiskArchiveResult result = writeDiskArchive(path, disk, animatedEntries());
    // On failure, the first problem's place and text are printed.
    ASSERT_TRUE(result.ok()) << result.problems[0].where << ": " << result.problems[0].what;

    vfs::ZipArchive archive;
    ASSERT_TRUE(archive.open(path.c_str(), 'r'));
    ASSERT_EQ(archive.entryCount(), 6u);
    // The configuration entry comes first, at index 0, ahead of the given entries.
    EXPECT_EQ(std::string(archive.entryAt(0)->name.c_str()), kConfigurationEntryName);
    EXPECT_EQ(entryData(archive, kConfigurationEntryName), writeConfiguration(disk));
    for (const ArchiveEntry& entry : animatedEntries())
        EXPECT_EQ(entryData(archive, entry.name.c_str()), entry.bytes) << entry.name;
    // Entry 1 is the first given entry, the 3000 repeated bytes of gfx/back.png, which must be
    // stored deflated.
    EXPECT_EQ(archive.entryAt(1)->method, vfs::kZipMethodDeflated);
    archive.close();
}

TEST(DiskArchiveWriter, RefusesContentProblemsAndNamesWithoutEntriesWritingNothing) {
    TempDir dir;
    const std::string path = dir.file("refused.mdp");
    DiskDescription disk = animatedDisk();
    // Texture 2 has no archive entry.
    disk.textures.push_back("missing.png");
    // An empty song file name, which checkDisk reports as "song 0".
    disk.songs[0].fileName.clear();
    std::vector<ArchiveEntry> entries = animatedEntries();
    // The frame list now has an 80-character line, over the 79-byte limit, and a frame f9.png with
    // no entry; f0.png still resolves.
    entries[2].bytes = bytesOf("f0.png\r\n" + std::string(80, 'x') + "\r\nf9.png\r\n");

    const DiskArchiveResult result = writeDiskArchive(path, disk, entries);
    // Four problems in order: checkDisk's come first, then the texture without an entry, then the
    // frame list's two.
    ASSERT_EQ(result.problems.size(), 4u);
    EXPECT_EQ(result.problems[0].where, "song 0"); // from checkDisk
    EXPECT_EQ(result.problems[1].where, "texture 2 'missing.png'");
    EXPECT_EQ(result.problems[1].what, "has no archive entry");
    EXPECT_EQ(result.problems[2].where, "scene 1, layer 0, effect 1 (AnimationEffect)");
    EXPECT_NE(result.problems[2].what.find("longer than 79 bytes"), std::string::npos);
    EXPECT_EQ(result.problems[3].what, "frame 'f9.png' has no archive entry");
    EXPECT_FALSE(vfs::testing::exists(path));
}

TEST(DiskArchiveWriter, ReportsAMissingFrameList) {
    TempDir dir;
    std::vector<ArchiveEntry> entries = animatedEntries();
    // Removes entry 2, "anim.txt", so the animation's list is gone.
    entries.erase(entries.begin() + 2);
    const DiskArchiveResult result = writeDiskArchive(dir.file("a.mdp"), animatedDisk(), entries);
    ASSERT_EQ(result.problems.size(), 1u);
    // Only the list is reported; its frames cannot be checked without it.
    EXPECT_EQ(result.problems[0].what, "frame list 'anim.txt' has no archive entry");
}

TEST(DiskArchiveWriter, RefusesEntriesTheArchiveCannotHoldEvenWithoutContentChecks) {
    TempDir dir;
    const std::string path = dir.file("entries.mdp");
    const std::vector<ArchiveEntry> entries = {
        {"a.png", {}},
        {"A.PNG", {}},         // the same name to the archive's look-up
        {"MusicDisk.cfg", {}}, // written from the description only
        {"", {}},
    };
    // An empty description with checks skipped still has its entry names checked.
    const DiskArchiveResult result = writeDiskArchive(path, DiskDescription{}, entries, ContentChecks::Skip);
    ASSERT_EQ(result.problems.size(), 3u);
    // "A.PNG" clashes with entry 0 "a.png"; the later one is reported, and its text names the
    // index of the earlier one.
    EXPECT_EQ(result.problems[0].where, "entry 'A.PNG'");
    EXPECT_NE(result.problems[0].what.find("entry 0"), std::string::npos);
    // The configuration name is refused as an entry because that entry is written from the
    // description.
    EXPECT_EQ(result.problems[1].where, "entry 'MusicDisk.cfg'");
    // An empty name cannot be quoted, so the place is given by index, "entry 3".
    EXPECT_EQ(result.problems[2].where, "entry 3");
    EXPECT_FALSE(vfs::testing::exists(path));
}

TEST(DiskArchiveWriter, WritesAFaultyDiskAsGivenWhenChecksAreSkipped) {
    TempDir dir;
    const std::string path = dir.file("faulty.mdp");
    DiskDescription disk;
    disk.textures = {"nowhere.png"};
    LayerRecord layer;
    ImageEffectRecord image;
    // Both this index and the unknown type code 42 make the content checks refuse the disk.
    image.texture = -1; // the reader's first texture
    layer.effects.push_back(image);
    layer.effects.push_back(RawEffectRecord{.typeCode = 42, .body = {7}});
    disk.scenes.push_back({.layers = {layer}});
    ASSERT_FALSE(writeDiskArchive(path, disk, {}).ok());

    // With checks skipped the same disk is written, and its configuration matches
    // writeConfiguration byte for byte.
    ASSERT_TRUE(writeDiskArchive(path, disk, {}, ContentChecks::Skip).ok());
    vfs::ZipArchive archive;
    ASSERT_TRUE(archive.open(path.c_str(), 'r'));
    EXPECT_EQ(entryData(archive, kConfigurationEntryName), writeConfiguration(disk));
}

TEST(DiskArchiveWriter, ReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.file("again.mdp");
    // The existing file is not an archive, so the write must replace it rather than open and add
    // to it.
    vfs::testing::writeFile(path, "not an archive at all");
    DiskDescription disk;
    disk.title = "Again";
    ASSERT_TRUE(writeDiskArchive(path, disk, {}).ok());
    vfs::ZipArchive archive;
    ASSERT_TRUE(archive.open(path.c_str(), 'r'));
    // Nothing of the old file remains: only the configuration entry.
    EXPECT_EQ(archive.entryCount(), 1u);
    EXPECT_EQ(entryData(archive, kConfigurationEntryName), writeConfiguration(disk));
}

TEST(DiskArchiveWriter, ReportsAnArchiveThatCannotBeCreated) {
    TempDir dir;
    // The folders on the path do not exist, so the archive cannot be created.
    const std::string path = dir.file("no/such/dir/disk.mdp");
    const DiskArchiveResult result = writeDiskArchive(path, DiskDescription{}, {});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].where, "archive '" + path + "'");
    EXPECT_EQ(result.problems[0].what, "cannot be created");
}

TEST(DiskArchiveWriter, MakesFrameListsOfOneNamePerLine) {
    // Each name is followed by CR LF, the last one included; an empty list gives no bytes at all.
    EXPECT_EQ(frameListBytes({"a.png", "b/c.png"}), bytesOf("a.png\r\nb/c.png\r\n"));
    EXPECT_TRUE(frameListBytes({}).empty());
}

} // namespace
