/*
 * Reads a disk description from a YAML file into a DiskDescription and collects positioned error
 * messages rather than stopping at the first one. DiskYamlReader walks the document from the top
 * down (disk, songs, images, scenes, layers, intervals, effects). Each field is passed through a
 * FieldInfo table to a typed scalar reader that checks and converts its text. Every record appends
 * a location string to result_.locations, even when it fails to read, so locations stay parallel
 * with the description's lists. Image and frame-list files beside the YAML become archive entries,
 * deduplicated by folded name through entryIndex_, under the FileUse mode; read moves the result
 * out, so a reader serves one call.
 */
#include "tools/diskYamlReader.h"

#include "content/ConfigurationReader.h"
#include "content/musicFolder.h"
#include "host/gfx/images.h"
#include "platform/pathText.h"
#include "tools/effectFields.h"
#include "tools/entryNames.h"
#include "tools/textCodec.h"

#include <yaml-cpp/yaml.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace tools {

namespace {

namespace fs = std::filesystem;
using platform::pathFromText;
using platform::pathText;
using content::ArchiveEntry;
using content::DiskDescription;

// Shown after any text that fails as a time.
constexpr const char* kTimeHint = "write frames (88200) or seconds (2s, 1.5s, 250ms)";

// yaml-cpp tags: "?" for a plain scalar, "!" for a quoted one.
bool isPlain(const YAML::Node& node) {
    // Only an unquoted scalar passes, so plainScalar can refuse a quoted "1" where a number is
    // expected.
    return node.Tag() == "?";
}

std::string inQuotes(const std::string& text) {
    return "'" + text + "'";
}

// Builds the "known: …" lists of error messages, separated by ", ".
std::string joinNames(std::span<const NamedValue> names) {
    std::string list;
    for (const NamedValue& named : names)
        list += (list.empty() ? "" : ", ") + std::string(named.name);
    return list;
}

// Gives nothing for a missing path, a folder, a file that cannot be opened or a read error; an
// empty file gives an empty vector.
std::optional<std::vector<std::uint8_t>> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep the first argument from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Empty bytes never count as an image, whatever decodeImage would do with them.
bool decodes(const std::vector<std::uint8_t>& bytes) {
    host::gfx::Image image;
    return !bytes.empty() && host::gfx::decodeImage(bytes.data(), bytes.size(), image);
}

class DiskYamlReader {
  public:
    DiskYamlReader(const std::string& path, FileUse files)
        : file_(path), folder_(pathFromText(path).parent_path()), files_(files) {}

    // Every early return still hands back the errors and locations gathered so far; after a YAML
    // syntax error the result holds only the disk location and that one error.
    YamlDisk read() {
        result_.locations.disk = file_;
        YAML::Node root;
        // Opened here rather than by YAML::LoadFile, which takes the name as the system's narrow
        // encoding: the name is UTF-8 on every system.
        std::ifstream in(pathFromText(file_));
        if (!in) {
            result_.errors.push_back({file_, "cannot be read"});
            return std::move(result_);
        }
        try {
            root = YAML::Load(in);
        } catch (const YAML::Exception& error) {
            result_.errors.push_back({position(error.mark), error.msg});
            return std::move(result_);
        }
        try {
            readDisk(root);
        } catch (const YAML::Exception& error) { // the reader asks nothing that throws; kept as a guard
            result_.errors.push_back({position(error.mark), error.msg});
        }
        return std::move(result_);
    }

  private:
    // ---- positions and messages ----

    std::string position(const YAML::Mark& mark) const {
        if (mark.is_null())
            return file_;
        return file_ + ":" + std::to_string(mark.line + 1) + ":" + std::to_string(mark.column + 1);
    }
    std::string where(const YAML::Node& node) const { return position(node.Mark()); }
    void error(const YAML::Node& node, std::string message) {
        result_.errors.push_back({where(node), std::move(message)});
    }

    bool expectMap(const YAML::Node& node, const std::string& what) {
        if (node.IsMap())
            return true;
        error(node, what + " must be a mapping (key: value lines)");
        return false;
    }
    // A list, or nothing (an empty key).
    bool expectList(const YAML::Node& node, const std::string& what) {
        // A null node is accepted, so "songs:" with nothing after it reads as an empty list,
        // because iterating a null node yields nothing.
        if (node.IsSequence() || node.IsNull())
            return true;
        error(node, what + " must be a list");
        return false;
    }

    // The mapping's keys, each checked against `known`: unknown and repeated keys are errors.
    std::vector<std::pair<std::string, YAML::Node>>
    fieldsOf(const YAML::Node& map, const std::vector<std::string>& known, const std::string& context) {
        std::vector<std::pair<std::string, YAML::Node>> fields;
        std::set<std::string> seen;
        // The loop goes on after each bad key, so all problems in one mapping are reported
        // together; for a repeated key only its first value is kept.
        for (auto it = map.begin(); it != map.end(); ++it) {
            const YAML::Node key = it->first;
            if (!key.IsScalar()) {
                error(key, "a key of " + context + " must be a name");
                continue;
            }
            const std::string name = key.Scalar();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                std::string list;
                for (const std::string& candidate : known)
                    list += (list.empty() ? "" : ", ") + candidate;
                error(key, "unknown field " + inQuotes(name) + " in " + context + " (known: " + list + ")");
                continue;
            }
            if (!seen.insert(name).second) {
                error(key, "field " + inQuotes(name) + " is given twice in " + context);
                continue;
            }
            fields.emplace_back(name, it->second);
        }
        return fields;
    }

    // Table names are appended after `more`, e.g. the common field names after "type".
    static std::vector<std::string> namesOf(std::span<const FieldInfo> fields,
                                            std::vector<std::string> more = {}) {
        for (const FieldInfo& info : fields)
            more.emplace_back(info.name);
        return more;
    }

    // ---- scalar values ----

    bool scalar(const YAML::Node& node, const std::string& field, const char* expected) {
        if (node.IsScalar())
            return true;
        error(node, field + ": expected " + expected +
                        (node.IsNull() ? ", found nothing" : ", found a list or mapping"));
        return false;
    }

    // A plain scalar, for numbers and flags: a quoted "1" is a text, not a number.
    bool plainScalar(const YAML::Node& node, const std::string& field, const char* expected) {
        if (!scalar(node, field, expected))
            return false;
        // The "!bits" tag gets through here so that readNumber can take a bit pattern; readInteger
        // then reads such text as an ordinary integer.
        if (!isPlain(node) && node.Tag() != "!bits") {
            error(node, field + ": expected " + expected + ", found the text \"" + node.Scalar() + "\"");
            return false;
        }
        return true;
    }

    static std::optional<std::int32_t> parseInteger(const std::string& text) {
        // Hexadecimal is read as 32 unsigned bits and then reinterpreted: "0xFFFFFFFF" gives -1
        // and "0x80000000" gives INT32_MIN, while nine or more significant digits overflow and
        // fail.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            std::uint32_t bits = 0;
            const auto [end, status] = std::from_chars(text.data() + 2, text.data() + text.size(), bits, 16);
            if (status != std::errc() || end != text.data() + text.size())
                return std::nullopt;
            return std::int32_t(bits);
        }
        // from_chars does not take a leading '+', so it is skipped. Parsing into 64 bits lets the
        // range check reject 2147483648 instead of letting it overflow.
        const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
        std::int64_t value = 0;
        const auto [end, status] = std::from_chars(begin, text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || value < INT32_MIN ||
            value > INT32_MAX)
            return std::nullopt;
        return std::int32_t(value);
    }

    bool readInteger(const YAML::Node& node, const std::string& field, std::int32_t& value) {
        if (!plainScalar(node, field, "an integer"))
            return false;
        if (const auto parsed = parseInteger(node.Scalar())) {
            value = *parsed;
            return true;
        }
        error(node, field + ": " + inQuotes(node.Scalar()) +
                        " is not a 32-bit integer (decimal, or hexadecimal up to 0xFFFFFFFF)");
        return false;
    }

    bool readNumber(const YAML::Node& node, const std::string& field, float& value) {
        if (!plainScalar(node, field, "a number"))
            return false;
        const std::string& text = node.Scalar();
        // "!bits 0x7FC00000" sets the float's exact bit pattern, including NaN payloads; decimal
        // text after !bits is refused.
        if (node.Tag() == "!bits") {
            const auto bits =
                text.starts_with("0x") || text.starts_with("0X") ? parseInteger(text) : std::nullopt;
            if (!bits) {
                error(node, field + ": !bits takes a 32-bit hexadecimal pattern such as 0x7FC00000, not " +
                                inQuotes(text));
                return false;
            }
            value = std::bit_cast<float>(*bits);
            return true;
        }
        // The YAML spellings of infinity and NaN start with '.', a form from_chars does not
        // accept, so they are looked up first.
        static const std::map<std::string, float> kSpecial = {
            {".inf", INFINITY},   {".Inf", INFINITY},  {".INF", INFINITY},   {"+.inf", INFINITY},
            {"+.Inf", INFINITY},  {"+.INF", INFINITY}, {"-.inf", -INFINITY}, {"-.Inf", -INFINITY},
            {"-.INF", -INFINITY}, {".nan", NAN},       {".NaN", NAN},        {".NAN", NAN},
        };
        if (const auto special = kSpecial.find(text); special != kSpecial.end()) {
            value = special->second;
            return true;
        }
        const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
        const char* end = text.data() + text.size();
        float parsed = 0;
        const auto [stop, status] = std::from_chars(begin, end, parsed, std::chars_format::general);
        // e.g. 1e39 is too large for a float and gets its own message, apart from text that is not
        // a number at all.
        if (status == std::errc::result_out_of_range) {
            error(node, field + ": " + text + " is out of the range of a 32-bit float");
            return false;
        }
        // begin == end catches an empty text and a lone "+".
        if (status != std::errc() || stop != end || begin == end) {
            error(node, field + ": " + inQuotes(text) + " is not a number");
            return false;
        }
        value = parsed;
        return true;
    }

    bool readTime(const YAML::Node& node, const std::string& field, std::int32_t& value) {
        if (!scalar(node, field, "a time"))
            return false;
        const std::string& text = node.Scalar();
        // Only an unquoted decimal integer counts as a plain frame count. Hexadecimal and quoted
        // digits fall through to the unit check, where a quoted "88200" fails for want of a unit
        // while a quoted "2s" is still accepted.
        if (isPlain(node))
            if (const auto frames = parseInteger(text);
                frames && !text.starts_with("0x") && !text.starts_with("0X")) {
                value = *frames;
                return true;
            }
        double unit = 0;
        std::string number;
        // "ms" is tested before "s" because every "ms" text also ends in "s". "250ms" gives
        // round(250 × kFramesPerSecond / 1000), and "1.5s" gives round(1.5 × kFramesPerSecond).
        if (text.ends_with("ms")) {
            unit = kFramesPerSecond / 1000.0;
            number = text.substr(0, text.size() - 2);
        } else if (text.ends_with("s")) {
            unit = kFramesPerSecond;
            number = text.substr(0, text.size() - 1);
        }
        double amount = 0;
        const char* begin = number.data() + (number.starts_with('+') ? 1 : 0);
        const char* end = number.data() + number.size();
        // The fixed format takes no exponent, so "1e3s" is refused.
        const auto [stop, status] = std::from_chars(begin, end, amount, std::chars_format::fixed);
        if (unit == 0 || status != std::errc() || stop != end || begin == end) {
            error(node, field + ": " + inQuotes(text) + " is not a time: " + kTimeHint);
            return false;
        }
        const double frames = std::round(amount * unit);
        // Written as a negated range test so that a NaN amount is refused along with values too
        // large for 32 bits.
        if (!(frames >= INT32_MIN && frames <= INT32_MAX)) {
            error(node, field + ": " + text + " is beyond the 32-bit frame count (about 13.5 hours)");
            return false;
        }
        value = std::int32_t(frames);
        return true;
    }

    bool readColour(const YAML::Node& node, const std::string& field, std::uint32_t& value) {
        if (!scalar(node, field, "a colour \"#AARRGGBB\""))
            return false;
        const std::string& text = node.Scalar();
        std::uint32_t parsed = 0;
        // Exactly '#' and eight hex digits, e.g. "#FFFF0000". Unquoted, '#' begins a YAML comment,
        // so the node is empty and scalar reports "found nothing".
        if (text.size() == 9 && text[0] == '#') {
            const auto [end, status] = std::from_chars(text.data() + 1, text.data() + 9, parsed, 16);
            if (status == std::errc() && end == text.data() + 9) {
                value = parsed;
                return true;
            }
        }
        error(node, field + ": " + inQuotes(text) +
                        " is not a colour: write \"#AARRGGBB\" in quotes, e.g. \"#FFFF0000\"");
        return false;
    }

    bool readFlag(const YAML::Node& node, const std::string& field, bool& value) {
        if (!plainScalar(node, field, "true or false"))
            return false;
        const std::string& text = node.Scalar();
        // Only these three spellings of each value are accepted; "yes" or "on" are refused.
        if (text == "true" || text == "True" || text == "TRUE") {
            value = true;
            return true;
        }
        if (text == "false" || text == "False" || text == "FALSE") {
            value = false;
            return true;
        }
        error(node, field + ": expected true or false, not " + inQuotes(text));
        return false;
    }

    // A YAML escape can put a zero byte into the scalar text, and a later reader of that text
    // would stop at it.
    bool noZeroByte(const YAML::Node& node, const std::string& field, const std::string& text) {
        if (text.find('\0') == std::string::npos)
            return true;
        error(node, field + " holds a zero byte, which would end it early");
        return false;
    }

    bool readText(const YAML::Node& node, const std::string& field, std::string& value) {
        if (!scalar(node, field, "a text"))
            return false;
        if (!noZeroByte(node, field, node.Scalar()))
            return false;
        // Texts are stored in Windows-1252. badAt is zero-based, so the first character is
        // reported as 1.
        Utf8Conversion converted = utf8ToWindows1252(node.Scalar());
        if (!converted.ok) {
            error(node, field + ": character " + std::to_string(converted.badAt + 1) + ", " +
                            converted.badCharacter +
                            ", is not in the Windows-1252 code page the player reads texts in");
            return false;
        }
        value = std::move(converted.text);
        return true;
    }

    // Unlike texts, names keep the scalar's bytes as they are, with no code-page conversion.
    bool readName(const YAML::Node& node, const std::string& field, std::string& value) {
        if (!scalar(node, field, "a name"))
            return false;
        if (!noZeroByte(node, field, node.Scalar()))
            return false;
        value = node.Scalar();
        return true;
    }

    bool readCommand(const YAML::Node& node, const std::string& field, std::int32_t& value) {
        if (!scalar(node, field, "a command"))
            return false;
        // Command names are tried first. After them, only an unquoted integer is taken as a raw
        // code, so a quoted "3" is an unknown command.
        for (const NamedValue& command : commandNames())
            if (node.Scalar() == command.name) {
                value = command.value;
                return true;
            }
        if (isPlain(node))
            if (const auto code = parseInteger(node.Scalar())) {
                value = *code;
                return true;
            }
        error(node, field + ": unknown command " + inQuotes(node.Scalar()) +
                        " (known: " + joinNames(commandNames()) + ", or an integer code)");
        return false;
    }

    bool readTextFormatName(const YAML::Node& node, const std::string& field, std::int32_t& flags) {
        if (!scalar(node, field, "a format name"))
            return false;
        for (const NamedValue& format : textFormatNames())
            if (node.Scalar() == format.name) {
                // Flags are ORed in, so the items of a list add up to one value.
                flags |= format.value;
                return true;
            }
        error(node, field + ": unknown format " + inQuotes(node.Scalar()) +
                        " (known: " + joinNames(textFormatNames()) + ")");
        return false;
    }

    bool readTextFormat(const YAML::Node& node, const std::string& field, std::int32_t& value) {
        std::int32_t flags = 0;
        if (node.IsSequence()) {
            bool ok = true;
            // The call comes before `&& ok` so that every item is read and reported even after a
            // failure; value changes only when all items are known.
            for (const YAML::Node& item : node)
                ok = readTextFormatName(item, field, flags) && ok;
            if (ok)
                value = flags;
            return ok;
        }
        // An unquoted integer gives raw flags; anything else must be a single format name.
        if (node.IsScalar() && isPlain(node))
            if (const auto number = parseInteger(node.Scalar())) {
                value = *number;
                return true;
            }
        if (!readTextFormatName(node, field, flags))
            return false;
        value = flags;
        return true;
    }

    bool readTexture(const YAML::Node& node, const std::string& field, std::int32_t& value) {
        if (!scalar(node, field, "an image name"))
            return false;
        const std::string& text = node.Scalar();
        // Unquoted, "none" means no texture and an integer is a raw index. Quoted 'none' or '3'
        // are taken as image names.
        if (isPlain(node)) {
            if (text == "none") {
                value = kNoTextureIndex;
                return true;
            }
            if (const auto index = parseInteger(text)) {
                value = *index;
                return true;
            }
        }
        if (!noZeroByte(node, field, text))
            return false;
        // This may add a new texture and read its file.
        value = textureIndex(text, node);
        return true;
    }

    bool readLook(const YAML::Node& node, const std::string& field, content::ButtonLook& look) {
        // A scalar look sets only its texture; a mapping is read through the look's field table.
        if (node.IsScalar())
            return readTexture(node, field, look.texture);
        if (!expectMap(node, field))
            return false;
        return readFields(node, lookFields(), &look, "button look " + inQuotes(field));
    }

    bool readValue(const YAML::Node& node, const FieldInfo& info, void* record) {
        // info.address locates the field inside record, and the kind alone picks the cast, so the
        // table must match the type of record it is used with.
        void* value = info.address(record);
        const std::string field = info.name;
        switch (info.kind) {
        case ValueKind::Number:
            return readNumber(node, field, *static_cast<float*>(value));
        case ValueKind::Integer:
            return readInteger(node, field, *static_cast<std::int32_t*>(value));
        case ValueKind::Time:
            return readTime(node, field, *static_cast<std::int32_t*>(value));
        case ValueKind::Colour:
            return readColour(node, field, *static_cast<std::uint32_t*>(value));
        case ValueKind::Flag:
            return readFlag(node, field, *static_cast<bool*>(value));
        case ValueKind::Text:
            return readText(node, field, *static_cast<std::string*>(value));
        case ValueKind::Name:
            return readName(node, field, *static_cast<std::string*>(value));
        case ValueKind::Texture:
            return readTexture(node, field, *static_cast<std::int32_t*>(value));
        case ValueKind::Command:
            return readCommand(node, field, *static_cast<std::int32_t*>(value));
        case ValueKind::TextFormat:
            return readTextFormat(node, field, *static_cast<std::int32_t*>(value));
        case ValueKind::Look:
            return readLook(node, field, *static_cast<content::ButtonLook*>(value));
        }
        // Reached only for a kind the switch does not list; it returns false without recording an
        // error.
        return false;
    }

    // Reads every field of a mapping whose keys are exactly `fields`.
    bool readFields(const YAML::Node& map, std::span<const FieldInfo> fields, void* record,
                    const std::string& context) {
        // Success is judged by the count of errors, not by readValue's results, so unknown or
        // repeated keys found by fieldsOf also make the call fail.
        const std::size_t errorsBefore = result_.errors.size();
        // Fields absent from the mapping keep the values the record already had.
        for (const auto& [name, value] : fieldsOf(map, namesOf(fields), context))
            for (const FieldInfo& info : fields)
                if (name == info.name)
                    readValue(value, info, record);
        return result_.errors.size() == errorsBefore;
    }

    // ---- files and archive entries ----

    fs::path sourcePath(const std::string& name) const {
        // Backslashes become '/', so "img\a.png" resolves to folder_/img/a.png on every system.
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        return folder_ / pathFromText(relative);
    }

    // The entry of `name`, as the player would find it; null when there is none.
    const ArchiveEntry* findEntry(const std::string& name) const {
        // Lookups go through foldEntryName, so names that fold to the same text share one entry.
        const auto found = entryIndex_.find(foldEntryName(name));
        return found == entryIndex_.end() ? nullptr : &result_.entries[found->second];
    }

    void addEntry(const std::string& name, std::vector<std::uint8_t> bytes) {
        // The index is recorded before push_back and so equals the new entry's position; callers
        // add a name only after findEntry found none.
        entryIndex_.emplace(foldEntryName(name), result_.entries.size());
        result_.entries.push_back({name, std::move(bytes)});
    }

    // Adds the file of an image or frame list to the entries unless an entry of that name is
    // there. False when the file is missing or (for an image) does not decode.
    bool addFileEntry(const std::string& name, const YAML::Node& node, const char* kind, bool isImage) {
        // In Ignored mode no file is read and the call counts as success. An existing entry is
        // reused, so a file named twice is read only once.
        if (files_ == FileUse::Ignored || findEntry(name))
            return true;
        const fs::path path = sourcePath(name);
        std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(path);
        if (!bytes) {
            // In Optional mode a missing file is skipped without a message but still gives false.
            if (files_ == FileUse::Required)
                error(node,
                      std::string(kind) + " " + inQuotes(name) + ": no such file (" + pathText(path) + ")");
            return false;
        }
        // Images are test-decoded only in Required mode.
        if (isImage && files_ == FileUse::Required && !decodes(*bytes)) {
            error(node, std::string(kind) + " " + inQuotes(name) + " (" + pathText(path) +
                            ") does not decode as an image (PNG, JPEG, BMP, TGA, GIF, PNM)");
            return false;
        }
        addEntry(name, std::move(*bytes));
        return true;
    }

    // Returns the index of the first texture whose folded name matches, and appends only unknown
    // names. The images list calls appendTexture directly, so repeated names there keep separate
    // indices.
    std::int32_t textureIndex(const std::string& name, const YAML::Node& node) {
        const std::string folded = foldEntryName(name);
        for (std::size_t i = 0; i < result_.disk.textures.size(); ++i)
            if (foldEntryName(result_.disk.textures[i]) == folded)
                return std::int32_t(i);
        return appendTexture(name, node);
    }

    // The location is pushed together with the name so the two lists stay parallel. The texture is
    // kept even when its file cannot be added, since the result of addFileEntry is ignored.
    std::int32_t appendTexture(const std::string& name, const YAML::Node& node) {
        result_.disk.textures.push_back(name);
        result_.locations.textures.push_back(where(node));
        addFileEntry(name, node, "image", true);
        return std::int32_t(result_.disk.textures.size() - 1);
    }

    // ---- the disk ----

    void readDisk(const YAML::Node& root) {
        // An empty document loads as a null node.
        if (root.IsNull()) {
            error(
                root,
                "the file describes nothing: expected a mapping with title, display, songs, images, scenes");
            return;
        }
        if (!expectMap(root, "the disk"))
            return;
        // fieldsOf has already dropped unknown and repeated keys, so each name maps to a single
        // node.
        std::map<std::string, YAML::Node> fields;
        for (auto& [name, value] :
             fieldsOf(root, {"title", "display", "songs", "images", "scenes"}, "the disk"))
            fields.emplace(name, value);
        DiskDescription& disk = result_.disk;
        if (fields.contains("title"))
            readText(fields["title"], "title", disk.title);
        if (fields.contains("display") && expectMap(fields["display"], "display"))
            readFields(fields["display"], displayFields(), &disk.display, "display");
        // The order matters: images are read before scenes, so listed images take the first
        // indices in list order before effects add more by name.
        if (fields.contains("songs"))
            readSongs(fields["songs"]);
        if (fields.contains("images"))
            readImages(fields["images"]);
        if (fields.contains("scenes"))
            readScenes(fields["scenes"]);
    }

    void readSongs(const YAML::Node& list) {
        if (!expectList(list, "songs"))
            return;
        // Each list item pushes a location, a song and a source even when it is not a mapping,
        // keeping the three lists parallel.
        for (const YAML::Node& node : list) {
            content::SongRecord song;
            result_.locations.songs.push_back(where(node));
            std::string source;
            if (expectMap(node, "a song"))
                readSong(node, song, source);
            result_.disk.songs.push_back(std::move(song));
            result_.songSources.push_back(std::move(source));
        }
    }

    void readSong(const YAML::Node& node, content::SongRecord& song, std::string& source) {
        const std::vector<std::string> known = namesOf(songFields(), {});
        std::vector<std::string> keys = known;
        keys.emplace_back("source");
        // The nodes are kept so that the checks after the loop can point at the right key.
        std::optional<YAML::Node> fileNode, flagsNode, sourceNode;
        for (const auto& [name, value] : fieldsOf(node, keys, "a song")) {
            if (name == "source") {
                sourceNode = value;
                continue;
            }
            if (name == "file")
                fileNode = value;
            if (name == "moduleFlags")
                flagsNode = value;
            for (const FieldInfo& info : songFields())
                if (name == info.name)
                    readValue(value, info, &song);
        }
        // On this and the next two errors the song record keeps whatever fields were read, and its
        // source stays empty.
        if (!fileNode) {
            error(node, "a song needs its 'file': the file's name inside the folder music");
            return;
        }
        // The player's own rule: a disk the build passes never fails to load for a song's name.
        if (const char* problem = content::songFileNameProblem(song.fileName.c_str())) {
            error(*fileNode, "file " + inQuotes(song.fileName) + " " + problem +
                                 "; the player takes song files from inside the folder music only");
            return;
        }
        if (song.isStream && flagsNode) {
            error(*flagsNode, "moduleFlags are for modules only: the record of a stream has no such field");
            return;
        }
        fs::path path = sourcePath("music/" + song.fileName);
        if (sourceNode && readName(*sourceNode, "source", source))
            path = sourcePath(source);
        source = pathText(path);
        std::error_code ignored;
        // A song without a file name plays nothing (mdtool check warns): there is no file to find.
        if (files_ == FileUse::Required && (!song.fileName.empty() || sourceNode) &&
            !fs::is_regular_file(path, ignored))
            error(sourceNode ? *sourceNode : *fileNode,
                  "song file " + inQuotes(song.fileName) + ": no such file (" + pathText(path) + ")");
    }

    // The images list fixes the first texture indices, in its order; names may repeat, as a dump
    // of a disk that lists an image twice must say.
    void readImages(const YAML::Node& list) {
        if (!expectList(list, "images"))
            return;
        for (const YAML::Node& node : list) {
            std::string name;
            if (readName(node, "images", name))
                appendTexture(name, node);
        }
    }

    void readScenes(const YAML::Node& node) {
        if (!expectMap(node, "scenes"))
            return;
        std::map<std::string, YAML::Node> roles;
        for (auto& [name, value] : fieldsOf(node, {"intro", "main", "songs"}, "scenes"))
            roles.emplace(name, value);
        // Any "songs" or "main" implies both intro and main, as scenes 0 and 1; "intro" alone
        // gives one scene. With only "songs", two empty scenes come first and the song scenes
        // start at index 2.
        const std::size_t count = roles.contains("songs")   ? 2
                                  : roles.contains("main")  ? 2
                                  : roles.contains("intro") ? 1
                                                            : 0;
        const char* kRoleKeys[] = {"intro", "main"};
        for (std::size_t role = 0; role < count; ++role) {
            if (roles.contains(kRoleKeys[role]))
                readScene(roles[kRoleKeys[role]], kRoleKeys[role]);
            else
                addEmptyScene(node); // implied by a later role
        }
        if (roles.contains("songs") && expectList(roles["songs"], "scenes: songs")) {
            std::size_t k = 0;
            // k numbers the songs list for messages only.
            for (const YAML::Node& scene : roles["songs"])
                readScene(scene, "the scene of song " + std::to_string(k++));
        }
    }

    void addEmptyScene(const YAML::Node& node) {
        result_.disk.scenes.emplace_back();
        result_.locations.scenes.push_back({where(node), {}});
    }

    void readScene(const YAML::Node& node, const std::string& what) {
        // The scene is added before any check, so a null or malformed scene still holds its index.
        addEmptyScene(node);
        if (node.IsNull())
            return;
        if (!expectMap(node, what))
            return;
        for (const auto& [name, layers] : fieldsOf(node, {"layers"}, what)) {
            if (!expectList(layers, what + ": layers"))
                continue;
            for (const YAML::Node& layer : layers)
                readLayer(layer);
        }
    }

    void readLayer(const YAML::Node& node) {
        // Appends to the last scene and its locations, which readScene has just added.
        content::LayerRecord& layer = result_.disk.scenes.back().layers.emplace_back();
        RecordLocations::Layer& locations = result_.locations.scenes.back().layers.emplace_back();
        locations.at = where(node);
        // A null layer item is an empty layer and is not an error.
        if (node.IsNull() || !expectMap(node, "a layer"))
            return;
        for (const auto& [name, value] : fieldsOf(node, {"intervals", "effects"}, "a layer")) {
            if (!expectList(value, name))
                continue;
            for (const YAML::Node& item : value) {
                if (name == "intervals") {
                    locations.intervals.push_back(where(item));
                    // readInterval returns a record even on error, so intervals and their
                    // locations stay parallel.
                    layer.intervals.push_back(readInterval(item));
                } else {
                    locations.effects.push_back(where(item));
                    readEffect(item, layer);
                }
            }
        }
    }

    content::IntervalRecord readInterval(const YAML::Node& node) {
        content::IntervalRecord interval;
        if (!node.IsSequence() || node.size() != 2) {
            error(node, "an interval is a pair of times [start, end]");
            return interval;
        }
        // Both ends are read even when the first fails, so both get reported.
        readTime(node[0], "intervals", interval.start);
        readTime(node[1], "intervals", interval.end);
        return interval;
    }

    void readEffect(const YAML::Node& node, content::LayerRecord& layer) {
        if (!expectMap(node, "an effect")) {
            // Same placeholder as below, for an item that is not a mapping.
            layer.effects.emplace_back(content::RawEffectRecord{}); // keeps effects and locations parallel
            return;
        }
        // On a const node a missing key gives an invalid node that tests false, and the mapping is
        // left unchanged.
        const YAML::Node typeNode = node["type"];
        const EffectTypeInfo* info = nullptr;
        if (!typeNode)
            error(node, "an effect needs its 'type'");
        else if (!typeNode.IsScalar() || !(info = findEffectType(typeNode.Scalar()))) {
            std::string known;
            for (const EffectTypeInfo& candidate : effectTypes())
                known += (known.empty() ? "" : ", ") + std::string(candidate.typeName);
            error(typeNode, "unknown effect type " + inQuotes(typeNode.IsScalar() ? typeNode.Scalar() : "") +
                                " (known: " + known + ")");
        }
        if (!info) {
            layer.effects.emplace_back(content::RawEffectRecord{});
            return;
        }
        // Starting from the type's defaults means fields left out keep their default values.
        content::EffectRecord& effect =
            layer.effects.emplace_back(content::defaultEffectRecord(info->typeCode));
        const bool isAnimation = info->typeCode == content::AnimationEffectRecord::kTypeCode;
        // Allowed keys are "type", the common fields, the type's own fields, and "frames" for
        // animations.
        std::vector<std::string> keys = namesOf(info->fields, namesOf(commonFields(), {"type"}));
        if (isAnimation)
            keys.emplace_back("frames");
        const std::string type = info->typeName;
        // "an" is used only when the type name starts with a lowercase vowel.
        const std::string context = (type.find_first_of("aeiou") == 0 ? "an " : "a ") + type + " effect";
        std::optional<YAML::Node> frames, frameList;
        for (const auto& [name, value] : fieldsOf(node, keys, context)) {
            if (name == "type")
                continue;
            if (name == "frames") {
                frames = value;
                continue;
            }
            // frameList is also an ordinary field of the type, read below into listName; the node
            // is kept to record that it was given.
            if (name == "frameList")
                frameList = value;
            for (const FieldInfo& field : commonFields())
                if (name == field.name)
                    readValue(value, field, commonPart(effect));
            for (const FieldInfo& field : info->fields)
                if (name == field.name)
                    readValue(value, field, recordAddress(effect));
        }
        // Frames are handled after the loop because listName must be read first.
        if (isAnimation)
            readFrames(node, frames, frameList, std::get<content::AnimationEffectRecord>(effect));
    }

    // An animation's frame list: written from `frames`, or taken from the file `frameList` names.
    void readFrames(const YAML::Node& node, const std::optional<YAML::Node>& frames,
                    const std::optional<YAML::Node>& frameList, content::AnimationEffectRecord& animation) {
        if (!frames && !frameList) {
            error(node, "an animation needs 'frames' (a list of images) or 'frameList' (a frame-list file)");
            return;
        }
        // With only frameList, the named file becomes an entry and each frame it lists is added
        // from the folder. In Ignored mode there is no entry, so no frames are added.
        if (!frames) {
            if (!addFileEntry(animation.listName, *frameList, "frame list", false))
                return;
            if (const ArchiveEntry* list = findEntry(animation.listName)) {
                const std::string text(list->bytes.begin(), list->bytes.end());
                for (const std::string& frame : frameListNames(text))
                    addFileEntry(frame, *frameList, "frame", true);
            }
            return;
        }
        if (!expectList(*frames, "frames"))
            return;
        std::vector<std::string> names;
        for (const YAML::Node& frame : *frames) {
            std::string name;
            if (!readName(frame, "frames", name))
                continue;
            // e.g. a name of 80 bytes or a name containing a line break is refused; refused names
            // are left out of the written list.
            if (name.empty() || name.size() > 79 || name.find_first_of("\r\n") != std::string::npos) {
                error(frame, "frame " + inQuotes(name) + ": a frame name is 1 to 79 bytes on one line");
                continue;
            }
            addFileEntry(name, frame, "frame", true);
            names.push_back(std::move(name));
        }
        // Generated names count from 1 within a reader: animation1.txt, animation2.txt. When both
        // keys are given, the frameList name is used for the list written from frames.
        if (!frameList)
            animation.listName = "animation" + std::to_string(++generatedLists_) + ".txt";
        std::vector<std::uint8_t> bytes = content::frameListBytes(names);
        // An entry of the same name with identical bytes is accepted quietly; different bytes are
        // an error and nothing is added.
        if (const ArchiveEntry* existing = findEntry(animation.listName)) {
            if (existing->bytes != bytes)
                error(frameList ? *frameList : node, "frame list " + inQuotes(animation.listName) +
                                                         " is the name of another entry with other contents");
            return;
        }
        addEntry(animation.listName, std::move(bytes));
    }

    std::string file_;
    fs::path folder_;
    FileUse files_;
    YamlDisk result_;
    std::map<std::string, std::size_t> entryIndex_; // folded name -> index into result_.entries
    // Numbers the generated frame-list names.
    int generatedLists_ = 0;
};

} // namespace

// Each call builds a fresh reader, so no entries or generated names carry over between files.
YamlDisk readDiskYaml(const std::string& path, FileUse files) {
    return DiskYamlReader(path, files).read();
}

} // namespace tools
