#pragma once
// The YAML names of the disk's effect types and of every field of every effect record, with the
// kind of value each holds: one table that both the YAML reader (build, check) and the YAML writer
// (dump) go through, so that the two always agree and no field is forgotten by either.

#include "content/DiskDescription.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tools {

enum class ValueKind {
    Number,     // float
    Integer,    // std::int32_t
    Time,       // std::int32_t frames; "1.5s" and "250ms" accepted
    Colour,     // std::uint32_t 0xAARRGGBB, written "#AARRGGBB"
    Flag,       // bool
    Text,       // std::string in Windows-1252, UTF-8 in the YAML
    Name,       // std::string stored as written: an archive entry name
    Texture,    // std::int32_t texture index, referenced by image name
    Command,    // std::int32_t player command code, by name
    TextFormat, // std::int32_t text layout flags, as a list of names
    Look,       // content::ButtonLook, a mapping of lookFields() or an image reference
};

struct FieldInfo {
    const char* name; // the YAML key
    ValueKind kind;
    void* (*address)(void* record); // the value's address inside the record
};

struct EffectTypeInfo {
    const char* typeName; // the YAML value of "type"
    std::int32_t typeCode;
    std::span<const FieldInfo> fields; // the class's own fields; the common ones are in commonFields()
};

// Fields of content::EffectCommon, shared by every effect.
[[nodiscard]] std::span<const FieldInfo> commonFields();
// Fields of content::ButtonLook.
[[nodiscard]] std::span<const FieldInfo> lookFields();
// Display settings (content::DisplaySettings) and songs (content::SongRecord).
[[nodiscard]] std::span<const FieldInfo> displayFields();
[[nodiscard]] std::span<const FieldInfo> songFields();

// The eleven effect types, in type-code order.
[[nodiscard]] std::span<const EffectTypeInfo> effectTypes();
[[nodiscard]] const EffectTypeInfo* findEffectType(std::string_view typeName);

// The record's fields and its common part, addressed for FieldInfo::address; the raw alternative
// (which the YAML never holds) has none.
[[nodiscard]] void* recordAddress(content::EffectRecord& effect);
[[nodiscard]] content::EffectCommon* commonPart(content::EffectRecord& effect);

struct NamedValue {
    const char* name;
    std::int32_t value;
};
// play 0, pause 1, ..., exit 8.
[[nodiscard]] std::span<const NamedValue> commandNames();
// center 0x1, right 0x2, ..., noprefix 0x800.
[[nodiscard]] std::span<const NamedValue> textFormatNames();

// The texture index the YAML's "none" stands for.
inline constexpr std::int32_t kNoTextureIndex = content::kNoTexture;
// Sample frames per second: the unit of every time.
inline constexpr std::int32_t kFramesPerSecond = 44100;

} // namespace tools
