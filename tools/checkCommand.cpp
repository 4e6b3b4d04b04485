// mdtool check ARCHIVE | DISK.yaml: the disk's problems as errors and warnings, with where they
// are; exit code 1 when there is an error.

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"
#include "content/musicFolder.h"
#include "tools/archiveAccess.h"
#include "tools/commands.h"
#include "tools/diskAudit.h"
#include "tools/diskLocations.h"
#include "tools/diskYamlReader.h"
#include "tools/entryNames.h"
#include "tools/messages.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace tools {

namespace {

namespace fs = std::filesystem;

struct Report {
    std::size_t errors = 0;
    std::size_t warnings = 0;

    void add(Severity severity, const std::string& location, const std::string& where,
             const std::string& what) {
        ++(severity == Severity::Error ? errors : warnings);
        const std::string line = location + ": " + (severity == Severity::Error ? "error" : "warning") +
                                 ": " + where + (where.empty() ? "" : ": ") + what;
        std::printf("%s\n", readable(line).c_str());
    }
    int finish() {
        if (errors == 0 && warnings == 0)
            std::printf("no problems found\n");
        else
            std::printf("%zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s", warnings,
                        warnings == 1 ? "" : "s");
        if (std::fflush(stdout) != 0)
            return 1;
        return errors > 0 ? 1 : 0;
    }
};

void reportFindings(Report& report, const DiskContent& content, const RecordLocations& locations) {
    for (const Finding& finding : inspectDisk(content))
        report.add(finding.severity, locations.locate(finding.place), finding.where, finding.what);
}

std::string musicPath(const fs::path& musicFolder, std::string name) {
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return pathText(musicFolder / pathFromText(name));
}

int checkArchive(const std::string& path) {
    vfs::ZipArchive archive;
    if (!openArchive(archive, path.c_str(), 'r'))
        return 1;
    Report report;
    const std::int32_t index = archive.findEntry(content::kConfigurationEntryName);
    if (index < 0) {
        report.add(Severity::Error, path, "",
                   std::string("has no entry ") + content::kConfigurationEntryName);
        return report.finish();
    }
    const std::optional<std::vector<std::uint8_t>> bytes = vfs::readEntryBytes(archive, index);
    if (!bytes) {
        report.add(Severity::Error, path, content::kConfigurationEntryName,
                   "cannot be read (damaged, encrypted or of an unknown method)");
        return report.finish();
    }
    const content::ConfigurationRead read = content::readConfiguration(*bytes);
    if (read.error)
        report.add(Severity::Error, byteLocation(path, read.error->offset), read.error->where,
                   read.error->what + "; the player stops here");
    for (const content::ConfigurationIssue& loss : read.losses)
        report.add(Severity::Warning, byteLocation(path, loss.offset), loss.where, loss.what);

    // Entries are read once each, as several records may name the same one.
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> entries;
    const fs::path folder = pathFromText(path).parent_path();
    DiskContent content;
    content.disk = &read.disk;
    content.complete = read.ok();
    content.findEntry = [&](const std::string& name) -> const std::vector<std::uint8_t>* {
        auto found = entries.find(foldEntryName(name));
        if (found == entries.end())
            found =
                entries.emplace(foldEntryName(name), vfs::readEntryBytes(archive, archive.findEntry(name.c_str())))
                    .first;
        return found->second ? &*found->second : nullptr;
    };
    content.songPath = [&](std::size_t song) {
        return musicPath((folder.empty() ? fs::path(".") : folder) / "music", read.disk.songs[song].fileName);
    };
    content.archivedSong = [&](std::size_t song) {
        return content::findArchivedSong(archive, path.c_str(), read.disk.songs[song].fileName.c_str());
    };
    reportFindings(report, content, locationsFromOffsets(read.offsets, path));
    return report.finish();
}

int checkYaml(const std::string& path) {
    const YamlDisk yaml = readDiskYaml(path, FileUse::IfPresent);
    Report report;
    for (const Diagnostic& diagnostic : yaml.errors)
        report.add(Severity::Error, diagnostic.location, "", diagnostic.message);
    std::map<std::string, const content::ArchiveEntry*> entries;
    for (const content::ArchiveEntry& entry : yaml.entries)
        entries.emplace(foldEntryName(entry.name), &entry);
    DiskContent content;
    content.disk = &yaml.disk;
    content.complete = yaml.ok();
    content.findEntry = [&](const std::string& name) -> const std::vector<std::uint8_t>* {
        const auto found = entries.find(foldEntryName(name));
        return found == entries.end() ? nullptr : &found->second->bytes;
    };
    content.songPath = [&](std::size_t song) { return yaml.songSources[song]; };
    reportFindings(report, content, yaml.locations);
    return report.finish();
}

} // namespace

int checkDiskContent(Arguments arguments) {
    const std::string path = arguments[0];
    if (path.ends_with(".yaml") || path.ends_with(".yml"))
        return checkYaml(path);
    return checkArchive(path);
}

} // namespace tools
