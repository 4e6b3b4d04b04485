/*
 * Writes a disk archive file from a description and a list of extra entries. writeDiskArchive
 * first collects problems: checkEntries runs on every call, and when checks are asked for,
 * checkDisk's findings are added, along with checkNamedEntries, which requires that texture names
 * and animation frame lists match entries under the archive's look-up rules. Only when no problem
 * was found does it serialise the configuration and create the archive. The configuration goes in
 * first, then each entry in the given order, all deflated, and the file is removed if any entry
 * fails to be added. frameListBytes builds frame list bytes in the line form that checkFrameList
 * accepts.
 */
#include "content/DiskArchiveWriter.h"

#include "content/ConfigurationWriter.h"
#include "platform/pathText.h"
#include "vfs/ZipArchive.h"

#include <climits>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace content {

namespace {

// The player reads frame lists in lines of at most this many bytes; a longer one is cut in pieces.
constexpr std::size_t kMaxFrameLineBytes = 79;
// Name lengths and entry counts of the archive format are 16-bit.
constexpr std::size_t kMaxNameBytes = 0xFFFF;
constexpr std::size_t kMaxEntries = 0xFFFF;

// A backslash becomes a slash and ASCII capitals become small letters; every other byte stays, so
// "Gfx\Logo.PNG" matches "gfx/logo.png".
char foldEntryChar(char c) {
    if (c == '\\')
        return '/';
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Entry names match as the archive's look-up matches them.
bool sameEntryName(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so names of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldEntryChar(a[i]) != foldEntryChar(b[i]))
            return false;
    return true;
}

// A linear scan that gives the first entry that matches.
const ArchiveEntry* findEntry(const std::vector<ArchiveEntry>& entries, std::string_view name) {
    for (const ArchiveEntry& entry : entries)
        if (sameEntryName(entry.name, name))
            return &entry;
    return nullptr;
}

std::string inQuotes(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// Problems that would make the archive itself fail to take an entry.
void checkEntries(const std::vector<ArchiveEntry>& entries, std::vector<DiskProblem>& problems) {
    // The +1 counts the configuration entry added by the writer: 0xFFFE extra entries are
    // accepted, and 0xFFFF are refused.
    if (entries.size() + 1 > kMaxEntries)
        problems.push_back({"archive", "too many entries for the archive format"});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        const std::string where = "entry " + inQuotes(entry.name);
        // An empty name cannot be quoted, so the entry is named by its index instead.
        if (entry.name.empty())
            problems.push_back({"entry " + std::to_string(i), "has no name"});
        else if (entry.name.size() > kMaxNameBytes)
            problems.push_back({where, "name is longer than the archive format allows"});
        if (entry.name.find('\0') != std::string::npos)
            problems.push_back({where, "name holds a zero byte"});
        if (entry.bytes.size() > std::size_t(INT32_MAX))
            problems.push_back({where, "is larger than the archive writer takes"});
        // An extra entry that matches the configuration name, in any letter case, would clash with
        // the entry written from the description.
        if (sameEntryName(entry.name, kConfigurationEntryName))
            problems.push_back({where, "is the configuration entry, which is written from the description"});
        // Only the first earlier entry with the same name is reported: with three entries of the
        // same name, entry 1 and entry 2 both name entry 0.
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            if (!entry.name.empty() && sameEntryName(entries[earlier].name, entry.name)) {
                problems.push_back({where, "has the name of entry " + std::to_string(earlier) +
                                               " (letter case and slashes aside)"});
                break;
            }
    }
}

// Checks a frame list's lines as the player splits them: CR, LF or CR LF end a line; empty lines
// are skipped.
void checkFrameList(const ArchiveEntry& list, const std::vector<ArchiveEntry>& entries,
                    const std::string& where, std::vector<DiskProblem>& problems) {
    const std::string_view text(reinterpret_cast<const char*>(list.bytes.data()), list.bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        // With CR LF, the CR ends the line and the LF then ends an empty line that is skipped, so
        // "a\r\nb" gives "a", "", "b".
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // A line that is too long is reported only for its length and is not looked up.
        if (line.size() > kMaxFrameLineBytes)
            problems.push_back({where, "frame list line " + inQuotes(line) + " is longer than " +
                                           std::to_string(kMaxFrameLineBytes) + " bytes"});
        else if (!line.empty() && !findEntry(entries, line))
            problems.push_back({where, "frame " + inQuotes(line) + " has no archive entry"});
        // When the last line runs to the end of the text, start goes past the size and the loop
        // ends.
        start = end + 1;
    }
}

void checkEffectEntries(const EffectRecord& effect, const std::vector<ArchiveEntry>& entries,
                        const std::string& where, std::vector<DiskProblem>& problems) {
    const auto* animation = std::get_if<AnimationEffectRecord>(&effect);
    // Only animation effects name an archive entry, which is their frame list.
    if (!animation)
        return;
    const ArchiveEntry* list = findEntry(entries, animation->listName);
    if (!list) {
        problems.push_back({where, "frame list " + inQuotes(animation->listName) + " has no archive entry"});
        return;
    }
    checkFrameList(*list, entries, where, problems);
}

// Names of the description that the entries must answer.
void checkNamedEntries(const DiskDescription& disk, const std::vector<ArchiveEntry>& entries,
                       std::vector<DiskProblem>& problems) {
    // Each texture is looked up by name; the message gives its index and quotes its name.
    for (std::size_t i = 0; i < disk.textures.size(); ++i)
        if (!findEntry(entries, disk.textures[i]))
            problems.push_back(
                {"texture " + std::to_string(i) + " " + inQuotes(disk.textures[i]), "has no archive entry"});
    for (std::size_t s = 0; s < disk.scenes.size(); ++s)
        for (std::size_t l = 0; l < disk.scenes[s].layers.size(); ++l) {
            const LayerRecord& layer = disk.scenes[s].layers[l];
            // The place text matches the form the reader uses, "scene 0, layer 1, effect 2
            // (ClassName)".
            for (std::size_t e = 0; e < layer.effects.size(); ++e)
                checkEffectEntries(layer.effects[e], entries,
                                   "scene " + std::to_string(s) + ", layer " + std::to_string(l) +
                                       ", effect " + std::to_string(e) + " (" +
                                       effectClassName(typeCodeOf(layer.effects[e])) + ")",
                                   problems);
        }
}

bool addEntry(vfs::ZipArchive& archive, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The memory URL needs an address even for an empty block.
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* address = bytes.empty() ? &kNothing : bytes.data();
    return archive.addMemory(address, bytes.size(), name.c_str(), vfs::kZipAddDeflated, 0);
}

} // namespace

DiskArchiveResult writeDiskArchive(const std::string& path, const DiskDescription& disk,
                                   const std::vector<ArchiveEntry>& entries, ContentChecks checks) {
    DiskArchiveResult result;
    checkEntries(entries, result.problems);
    if (checks == ContentChecks::Run) {
        std::vector<DiskProblem> found = checkDisk(disk);
        result.problems.insert(result.problems.end(), found.begin(), found.end());
        checkNamedEntries(disk, entries, result.problems);
    }
    // Any problem, from the checks or from the entries, returns before a file is created.
    if (!result.ok())
        return result;

    const std::vector<std::uint8_t> configuration = writeConfiguration(disk);
    // The configuration is written only after the checks, so its size can be known and tested only
    // here.
    if (configuration.size() > std::size_t(INT32_MAX)) {
        result.problems.push_back({kConfigurationEntryName, "is larger than the archive writer takes"});
        return result;
    }
    vfs::ZipArchive archive;
    if (!archive.create(path.c_str())) {
        result.problems.push_back({"archive " + inQuotes(path), "cannot be created"});
        return result;
    }
    std::string failed;
    // The configuration goes first; the first entry that cannot be added stops the loop, and its
    // name is reported.
    if (!addEntry(archive, kConfigurationEntryName, configuration))
        failed = kConfigurationEntryName;
    for (std::size_t i = 0; failed.empty() && i < entries.size(); ++i)
        if (!addEntry(archive, entries[i].name, entries[i].bytes))
            failed = entries[i].name;
    // The archive is closed before the half-written file is removed.
    archive.close();
    if (!failed.empty()) {
        result.problems.push_back(
            {"entry " + inQuotes(failed), "cannot be written to archive " + inQuotes(path)});
        std::error_code ignored;
        std::filesystem::remove(platform::pathFromText(path), ignored); // leave no half-written disk behind
    }
    return result;
}

// Every name, the last included, is followed by CR LF: {"a.png", "b.png"} gives 14 bytes, and an
// empty list gives none.
std::vector<std::uint8_t> frameListBytes(const std::vector<std::string>& frameNames) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& name : frameNames) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

} // namespace content
