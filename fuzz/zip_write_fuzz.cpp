// Appends entries to arbitrary bytes opened as a ZIP archive, the way the authoring tool adds
// files to a disk: the bytes are written to a file of a private temporary folder and opened as an
// archive there; then addMemory adds a text, addFile adds another file of the folder under a name
// with a backslash, and a second addMemory adds the first bytes of the input; each add reads the
// archive's central records and writes them back behind the new entry. Then, as
// `mdtool add disk.mdp disk.mdp` does, the archive's file is added to itself. Adding may fail,
// but never crash, hang or write outside the private folder (files there are limited to 16 MB: a
// larger one stops the run as a fault). Beyond that it checks that:
// - the file opened for writing lists the entries the input read from memory lists;
// - an add that succeeds leaves a file that reads back with the old entries unchanged (names,
//   sizes, where their data starts, and the bytes of the first few whose data is sound) and the
//   new one last, holding exactly the bytes added; the archive object agrees;
// - an add that fails leaves the entries as they were, in the object and in the file;
// - a name already present, in another case or with a backslash for a slash, is refused;
// - an archive that takes entries also takes its own file as an entry, which then holds as many
//   bytes as the file held before.

#include "support/fuzzSupport.h"

#include "tests/support/fileSizeLimit.h"
#include "vfs/Crc32.h"
#include "vfs/ZipArchive.h"
#include "vfs/ZipEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "zip_write_fuzz";
constexpr std::uint64_t kLargestFile = 16 << 20; // bytes a file of the private folder may reach
constexpr std::size_t kComparedBytes = 4096;     // of each of the first entries, before and after
constexpr std::uint32_t kComparedEntries = 4;
constexpr std::size_t kInputBytesAdded = 512;
constexpr char kText[] =
    "An entry added by the fuzz target: text that deflates a little, a little, a little.\n";

struct Listed {
    std::string name;
    std::uint64_t compressedSize = 0, uncompressedSize = 0, dataOffset = 0;
    std::int32_t method = 0;
    std::string start; // the first bytes read through openEntry
    // The whole entry was read and matches its CRC-32. Only then do its bytes depend on nothing
    // but its data: damaged deflate data may be read on past its end, where an add writes.
    bool sound = false;
    bool operator==(const Listed& other) const {
        return name == other.name && compressedSize == other.compressedSize &&
               uncompressedSize == other.uncompressedSize && dataOffset == other.dataOffset &&
               method == other.method && sound == other.sound && (!sound || start == other.start);
    }
};

// The first `limit` bytes of an entry, read through its stream; empty when it does not open.
std::string readStart(vfs::ZipArchive& archive, const vfs::ZipEntry& entry, std::size_t limit) {
    std::unique_ptr<vfs::Stream> stream(archive.openEntry(entry));
    if (!stream)
        return {};
    std::string bytes;
    char piece[1024];
    while (bytes.size() < limit) {
        const std::uint32_t got =
            stream->channel().read(piece, std::uint32_t(std::min(sizeof piece, limit - bytes.size())));
        if (got == 0)
            break;
        bytes.append(piece, got);
    }
    stream->close();
    return bytes;
}

std::vector<Listed> list(vfs::ZipArchive& archive) {
    std::vector<Listed> entries;
    for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
        const vfs::ZipEntry& entry = *archive.entryAt(i);
        Listed& listed = entries.emplace_back();
        listed.name = entry.name.c_str();
        listed.compressedSize = entry.compressedSize;
        listed.uncompressedSize = entry.uncompressedSize;
        listed.dataOffset = entry.dataOffset;
        listed.method = entry.method;
        if (i < kComparedEntries && entry.uncompressedSize <= kComparedBytes) {
            listed.start = readStart(archive, entry, kComparedBytes);
            vfs::Crc32 crc;
            crc.reset();
            crc.update(listed.start.data(), std::uint32_t(listed.start.size()));
            listed.sound = listed.start.size() == entry.uncompressedSize && crc.finish() == entry.crc.value();
        }
    }
    return entries;
}

// The entries of an archive read from `size` bytes at `bytes`; false when it does not open.
bool listBytes(const std::uint8_t* bytes, std::size_t size, std::vector<Listed>& entries) {
    static std::uint8_t empty;
    vfs::ZipArchive archive;
    if (!archive.openMemory(const_cast<std::uint8_t*>(size ? bytes : &empty), size, 'r'))
        return false;
    entries = list(archive);
    archive.close();
    return true;
}

// The entries of the archive in the file `path`; false when it does not open.
bool listFile(const std::string& path, std::vector<Listed>& entries) {
    vfs::ZipArchive archive;
    if (!archive.open(path.c_str(), 'r'))
        return false;
    entries = list(archive);
    archive.close();
    return true;
}

// Checks the archive after one add of `added` under `name`; `entries` is updated to the new list.
void checkAdd(bool succeeded, vfs::ZipArchive& archive, const std::string& path, std::vector<Listed>& entries,
              const std::string& name, const std::string& added) {
    archive.stream()->channel().sync(true, true); // what the archive wrote reaches the file
    std::vector<Listed> now;
    if (!succeeded) {
        if (archive.entryCount() != entries.size() || !listFile(path, now) || now != entries)
            fuzzsupport::fault(kTarget, "a failed add changed the archive's entries");
        return;
    }
    if (archive.entryCount() != entries.size() + 1 ||
        archive.findEntry(name.c_str()) != std::int32_t(entries.size()))
        fuzzsupport::fault(kTarget, "an added entry is not listed last under its name");
    const vfs::ZipEntry& entry = *archive.entryAt(std::uint32_t(entries.size()));
    if (readStart(archive, entry, added.size() + 1) != added)
        fuzzsupport::fault(kTarget, "an added entry does not read back as the bytes added");
    if (!listFile(path, now) || now.size() != entries.size() + 1 ||
        !std::equal(entries.begin(), entries.end(), now.begin()) || now.back().name != name ||
        now.back().uncompressedSize != added.size() || now.back().dataOffset != entry.dataOffset ||
        (entries.size() < kComparedEntries && now.back().start != added))
        fuzzsupport::fault(kTarget,
                           "the archive written does not read back as the old entries and the one added");
    entries = std::move(now);
}

struct Setting {
    std::string fileUrl; // a file of the private folder, added by name
    std::string fileBytes;
    std::string archivePath; // the input, written as a file
};

Setting setUp() {
    fuzzsupport::setUpChannels();
    Setting setting;
    const std::string folder = fuzzsupport::makePrivateFolder(kTarget);
    for (int i = 0; i < 40; ++i)
        setting.fileBytes += "line " + std::to_string(i) + " of the file added by name\r\n";
    const std::string path = folder + "/added.txt";
    if (!fuzzsupport::writeFile(path, reinterpret_cast<const std::uint8_t*>(setting.fileBytes.data()),
                                setting.fileBytes.size()))
        fuzzsupport::giveUp(kTarget, "cannot write the file to add");
    setting.fileUrl = "file://" + path;
    setting.archivePath = folder + "/archive.zip";
    // A writer that never stops copying meets this limit (SIGXFSZ, reported by the fuzzer)
    // long before it fills the disk. A system without such limits (Windows, where only the
    // committed corpus is replayed) goes without.
    if (testsupport::fileSizeLimitsExist() && !testsupport::limitFileSizeForGood(kLargestFile))
        fuzzsupport::giveUp(kTarget, "cannot limit the size of files");
    return setting;
}

// Adds the archive's file to itself, as `mdtool add disk.mdp disk.mdp` does.
void addToItself(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    vfs::ZipArchive archive;
    if (error || !archive.open(path.c_str(), 'w'))
        fuzzsupport::fault(kTarget, "an archive that took entries does not open again");
    const std::uint32_t count = archive.entryCount();
    const bool added = archive.addFile(path.c_str(), "fuzz/self.zip", vfs::kZipAddDefault, 0);
    archive.close();
    if (!added)
        fuzzsupport::fault(kTarget, "an archive that took entries refused its own file as an entry");
    if (!archive.open(path.c_str(), 'r') || archive.entryCount() != count + 1 ||
        archive.entryAt(count)->uncompressedSize != size)
        fuzzsupport::fault(kTarget, "the archive added to itself does not hold the bytes it held before");
    archive.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Setting setting = setUp();
    std::vector<Listed> entries;
    if (!listBytes(data, size, entries))
        return 0;
    if (!fuzzsupport::writeFile(setting.archivePath, data, size))
        fuzzsupport::giveUp(kTarget, "cannot write the archive file");
    vfs::ZipArchive archive;
    if (!archive.open(setting.archivePath.c_str(), 'w'))
        return 0;
    if (list(archive) != entries)
        fuzzsupport::fault(kTarget,
                           "the file opened for writing lists other entries than the bytes in memory");

    const std::string& path = setting.archivePath;
    const std::string text(kText, sizeof kText - 1);
    const bool textAdded =
        archive.addMemory(text.data(), text.size(), "fuzz/added.txt", vfs::kZipAddDeflated, 0);
    checkAdd(textAdded, archive, path, entries, "fuzz/added.txt", text);
    checkAdd(archive.addFile(setting.fileUrl.c_str(), "fuzz\\by name.txt", vfs::kZipAddDefault, 0), archive,
             path, entries, "fuzz/by name.txt", setting.fileBytes);
    const std::string start(reinterpret_cast<const char*>(data), std::min(size, kInputBytesAdded));
    if (!start.empty())
        checkAdd(archive.addMemory(start.data(), start.size(), "fuzz/input.bin", vfs::kZipAddDeflated, 0),
                 archive, path, entries, "fuzz/input.bin", start);

    // Names already present are refused, whatever their case or separator.
    if (archive.findEntry("fuzz/added.txt") >= 0) {
        const std::uint32_t count = archive.entryCount();
        if (archive.addMemory(text.data(), text.size(), "FUZZ\\Added.TXT", vfs::kZipAddDeflated, 0) ||
            archive.entryCount() != count)
            fuzzsupport::fault(kTarget, "a name already present was added again");
    }
    archive.close();
    if (textAdded)
        addToItself(path);
    return 0;
}
