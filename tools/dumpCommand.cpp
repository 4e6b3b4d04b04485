// mdtool dump ARCHIVE -o DIR: DIR/disk.yaml and the files it names, from which `build` gives the
// same musicdisk.cfg byte for byte.

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"
#include "content/musicFolder.h"
#include "tools/archiveAccess.h"
#include "tools/commandOptions.h"
#include "tools/commands.h"
#include "tools/diskLocations.h"
#include "tools/diskYamlReader.h"
#include "tools/diskYamlWriter.h"
#include "tools/entryNames.h"
#include "tools/messages.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The name of the description inside the dump folder. placeFor refuses any entry or song whose
// path equals it, so no dumped file can take the place of the disk.yaml that dumpDisk writes after
// them.
constexpr const char* kDescriptionName = "disk.yaml";

// Parent folders are created first; a failure there is ignored here and shows up as a failed
// stream. The stream state is checked only after close(), so a failed final flush also counts. The
// failure is reported here, so callers only record it.
bool writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) {
        fail("cannot write '%s'", pathText(path).c_str());
        return false;
    }
    return true;
}

// Writes the files of the dump into its folder, each once, never outside it.
class DumpFolder {
  public:
    // The archive is held by reference and must outlive this object. archivePath is used only in
    // messages.
    DumpFolder(fs::path folder, vfs::ZipArchive& archive, std::string archivePath)
        : folder_(std::move(folder)), archive_(archive), archivePath_(std::move(archivePath)) {}

    // The entry the player would find for `name`, written under `name`; its bytes, or nothing.
    std::optional<std::vector<std::uint8_t>> writeEntry(const std::string& name, const char* kind) {
        // placeFor has already reported the problem and set failed_ when the name cannot be
        // placed.
        const std::string path = placeFor(name, kind);
        if (path.empty())
            return std::nullopt;
        const std::int32_t index = archive_.findEntry(name.c_str());
        // A missing entry is only a warning and leaves failed_ unset. The YAML still names the
        // entry, and a build works once the file is supplied.
        if (index < 0) {
            warn("%s %s has no entry in %s; a build of the dump needs the file %s", kind, quote(name).c_str(),
                 archivePath_.c_str(), pathText(folder_ / path).c_str());
            return std::nullopt;
        }
        std::optional<std::vector<std::uint8_t>> bytes = vfs::readEntryBytes(archive_, index);
        if (!bytes) {
            failed_ = true;
            fail("%s %s: the entry of %s cannot be read (damaged, encrypted or of an unknown method)", kind,
                 quote(name).c_str(), archivePath_.c_str());
            return std::nullopt;
        }
        // written_ keys on the relative path, so a file named twice (for instance a frame shared
        // by two lists) is written once. Its bytes are still returned each time, so the caller
        // reads every frame list at each use.
        if (written_.insert(path).second && !writeFile(folder_ / path, bytes->data(), bytes->size()))
            failed_ = true;
        return bytes;
    }

    void copySong(const std::string& name, const fs::path& from) {
        const std::string path = placeFor(name, "song");
        // Song paths are stored in written_ with a "music/" prefix, which matches where they land
        // in the dump. A song already handled returns here before any check or warning.
        if (path.empty() || !written_.insert("music/" + path).second)
            return;
        std::error_code error;
        // When the music folder lacks the file, the archive's own entry for the song is tried
        // first. The warning below is given only if that entry is missing too.
        if (!fs::is_regular_file(from, error) && copyArchivedSong(name, path))
            return;
        if (!fs::is_regular_file(from, error)) {
            warn("song %s is not in %s; a build of the dump needs the file %s", quote(name).c_str(),
                 pathText(from.parent_path()).c_str(), pathText(folder_ / "music" / path).c_str());
            return;
        }
        // An error here is ignored. copy_file then fails and reports it with its own error
        // message.
        fs::create_directories((folder_ / "music" / path).parent_path(), error);
        // overwrite_existing lets a dump go into a folder that already holds an earlier one.
        if (!fs::copy_file(from, folder_ / "music" / path, fs::copy_options::overwrite_existing, error)) {
            failed_ = true;
            fail("cannot copy '%s' to '%s': %s", pathText(from).c_str(), pathText(folder_ / "music" / path).c_str(),
                 error.message().c_str());
        }
    }

    [[nodiscard]] bool failed() const { return failed_; }

  private:
    static std::string quote(const std::string& name) { return "'" + name + "'"; }

    // A song the music folder lacks, from the archive's entry for it (a disk released as one
    // file): written to music/`path`. False when the archive has no such entry.
    bool copyArchivedSong(const std::string& name, const std::string& path) {
        // Unlike writeEntry, this looks up the entry under the name derived by
        // content::archivedSongEntryName, not under the song's own name.
        const std::int32_t index = archive_.findEntry(content::archivedSongEntryName(name.c_str()).c_str());
        if (index < 0)
            return false;
        const std::optional<std::vector<std::uint8_t>> bytes = vfs::readEntryBytes(archive_, index);
        if (!bytes) {
            failed_ = true;
            fail("song %s: the entry of %s cannot be read (damaged, encrypted or of an unknown method)",
                 quote(name).c_str(), archivePath_.c_str());
        } else if (!writeFile(folder_ / "music" / pathFromText(path), bytes->data(), bytes->size())) {
            failed_ = true;
        }
        // Returns true even when reading or writing failed, so copySong does not also warn that
        // the song is missing. The failure has already been reported and recorded.
        return true;
    }

    // The relative path for a name, or empty (with an error) when it would leave the folder.
    std::string placeFor(const std::string& name, const char* kind) {
        // Example: "gfx\\logo.png" gives "gfx/logo.png". "../x.png", "/x.png" and "a//b" give an
        // empty path and the error below.
        const std::string path = safeRelativePath(name);
        if (path.empty() || path == kDescriptionName) {
            failed_ = true;
            fail("%s %s cannot be written into %s: the name %s", kind, quote(name).c_str(), pathText(folder_).c_str(),
                 path.empty() ? "is empty, absolute or has an empty or \"..\" component"
                              : "is that of the description");
        }
        // The description's own name is refused for every kind, songs included, even though songs
        // go under music/.
        return path == kDescriptionName ? std::string() : path;
    }

    fs::path folder_;
    vfs::ZipArchive& archive_;
    std::string archivePath_;
    // The relative paths written or handled so far in this dump; song paths carry the "music/"
    // prefix.
    std::set<std::string> written_;
    // Set by every error reported in this class. Missing entries or songs only warn and leave it
    // unset.
    bool failed_ = false;
};

// Textures come first, then each animation's frame list and the frames it names, then the songs. A
// frame list is split with frameListNames from the bytes read out of the archive. A list that is
// missing or unreadable names no frames.
void writeFiles(const content::DiskDescription& disk, DumpFolder& folder, const fs::path& musicFolder) {
    for (const std::string& texture : disk.textures)
        (void)folder.writeEntry(texture, "texture");
    for (const content::SceneRecord& scene : disk.scenes)
        for (const content::LayerRecord& layer : scene.layers)
            for (const content::EffectRecord& effect : layer.effects) {
                const auto* animation = std::get_if<content::AnimationEffectRecord>(&effect);
                if (!animation)
                    continue;
                const auto list = folder.writeEntry(animation->listName, "frame list");
                if (!list)
                    continue;
                for (const std::string& frame : frameListNames(std::string(list->begin(), list->end())))
                    (void)folder.writeEntry(frame, "frame");
            }
    for (const content::SongRecord& song : disk.songs) {
        // An empty file name is skipped before placeFor, so it raises no "empty name" error.
        if (song.fileName.empty())
            continue; // a song that plays nothing has no file
        // Backslashes become '/' only in the source path under the music folder. copySong still
        // gets the name as written, for its messages and for placeFor.
        std::string path = song.fileName;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        folder.copySong(song.fileName, musicFolder / pathFromText(path));
    }
}

// The dump read back must describe the same bytes; anything else is a fault of the tool.
bool verifyDump(const std::string& yamlPath, const content::DiskDescription& disk) {
    // The written disk.yaml is parsed again, and the configuration bytes from both descriptions
    // are compared. A parse error or any byte difference makes the dump fail.
    const YamlDisk reread = readDiskYaml(yamlPath, FileUse::Ignored);
    for (const Diagnostic& diagnostic : reread.errors)
        fail("%s: %s", diagnostic.location.c_str(), diagnostic.message.c_str());
    if (!reread.ok())
        return false;
    const std::vector<std::uint8_t> expected = content::writeConfiguration(disk);
    const std::vector<std::uint8_t> rebuilt = content::writeConfiguration(reread.disk);
    if (expected == rebuilt)
        return true;
    // Finds the first differing byte. For example, if expected has 10 bytes and rebuilt has 12
    // that agree over the first 10, the offset is 10.
    std::size_t offset = 0;
    while (offset < expected.size() && offset < rebuilt.size() && expected[offset] == rebuilt[offset])
        ++offset;
    fail(
        "internal fault: %s does not rebuild the same bytes (they differ from byte %zu on); please report it",
        yamlPath.c_str(), offset);
    return false;
}

} // namespace

// Steps in order: check the options, open the archive, read and parse the configuration entry, and
// describe the disk in YAML. Then create the folder, write the named files, and finally write and
// verify disk.yaml. Each failure returns 1 after its message.
int dumpDisk(Arguments arguments) {
    CommandOptions options(arguments);
    const std::optional<std::string> output = options.value("-o");
    // Exactly one positional argument and a value for -o are required.
    if (!options.ok() || options.positional().size() != 1 || !output)
        return fail("dump: usage: mdtool dump ARCHIVE -o DIR");
    const std::string archivePath = options.positional()[0];

    vfs::ZipArchive archive;
    if (!openArchive(archive, archivePath.c_str(), 'r'))
        return 1;
    const std::int32_t index = archive.findEntry(content::kConfigurationEntryName);
    if (index < 0)
        return fail("archive '%s' has no entry %s", archivePath.c_str(), content::kConfigurationEntryName);
    const std::optional<std::vector<std::uint8_t>> bytes = vfs::readEntryBytes(archive, index);
    if (!bytes)
        return fail("%s of archive '%s' cannot be read (damaged, encrypted or of an unknown method)",
                    content::kConfigurationEntryName, archivePath.c_str());

    // A read error ends the dump. Losses are only warnings: the dump goes on, but a build of it
    // differs at each such place, as the closing warning counts.
    const content::ConfigurationRead read = content::readConfiguration(*bytes);
    if (read.error)
        return fail("%s: %s: %s", byteLocation(archivePath, read.error->offset).c_str(),
                    read.error->where.c_str(), read.error->what.c_str());
    for (const content::ConfigurationIssue& loss : read.losses)
        warn("%s: %s: %s", byteLocation(archivePath, loss.offset).c_str(), loss.where.c_str(),
             loss.what.c_str());

    // Only the archive's file name, not its folder, goes to the writer as the source.
    const YamlText yaml = writeDiskYaml(read.disk, pathText(pathFromText(archivePath).filename()));
    for (const std::string& problem : yaml.problems)
        fail("%s: %s", archivePath.c_str(), problem.c_str());
    // The YAML is produced before the output folder is touched, so a disk that cannot be described
    // leaves nothing written.
    if (!yaml.ok())
        return fail("dump: %s cannot be described in YAML; nothing written", archivePath.c_str());

    const fs::path folder = pathFromText(*output);
    std::error_code error;
    // An existing folder leaves error clear; only a real failure to create it stops the dump.
    fs::create_directories(folder, error);
    if (error)
        return fail("dump: cannot create the folder '%s': %s", pathText(folder).c_str(), error.message().c_str());
    DumpFolder files(folder, archive, archivePath);
    const fs::path archiveFolder = pathFromText(archivePath).parent_path();
    // Songs are looked for in music/ beside the archive. A bare archive name gives "./music".
    writeFiles(read.disk, files, (archiveFolder.empty() ? fs::path(".") : archiveFolder) / "music");
    const std::string yamlPath = pathText(folder / kDescriptionName);
    // disk.yaml is written after the other files and verified even when some of those failed. A
    // file failure is still turned into exit code 1 just below.
    if (!writeFile(pathFromText(yamlPath), yaml.text.data(), yaml.text.size()) || !verifyDump(yamlPath, read.disk))
        return 1;
    if (files.failed())
        return 1;
    if (!read.losses.empty())
        warn("a build of %s differs from %s in the %zu place%s above", yamlPath.c_str(), archivePath.c_str(),
             read.losses.size(), read.losses.size() == 1 ? "" : "s");
    std::printf("dumped %s into %s: %zu songs, %zu textures, %zu scenes\n", archivePath.c_str(),
                yamlPath.c_str(), read.disk.songs.size(), read.disk.textures.size(), read.disk.scenes.size());
    // A failed flush of standard output, for example to a closed pipe, makes the exit code 1 after
    // the summary.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace tools
