/*
 * Constant tables map each YAML key to the kind of value it holds and to a function that returns
 * the field's address inside a record passed as void*. Each effect type's table is tied to its
 * type name and code in kEffects. Callers take a record's address from recordAddress, or its
 * EffectCommon part from commonPart, and hand it to FieldInfo::address. A table's functions must
 * be applied only to a record of the type they were made for, because the cast from void* is
 * unchecked.
 */
#include "tools/effectFields.h"

#include <type_traits>
#include <variant>

namespace tools {

namespace {

using namespace content;
using K = ValueKind;

// There is one instantiation per record type and member, so each entry holds a plain function
// pointer that captures nothing. The static_cast is valid only if the pointer really addresses a
// Record.
template <typename Record, auto member> void* field(void* record) {
    return &(static_cast<Record*>(record)->*member);
}
// Reaches members of VisualizerSettings through the record's analysis member. This lets every
// visualizer type share the same five keys through kAnalysis.
template <typename Record, auto member> void* analysisField(void* record) {
    return &(static_cast<Record*>(record)->analysis.*member);
}

// Applied to the pointer that commonPart returns, not to the one from recordAddress.
constexpr FieldInfo kCommon[] = {
    {"x", K::Number, field<EffectCommon, &EffectCommon::x>},
    {"y", K::Number, field<EffectCommon, &EffectCommon::y>},
    {"width", K::Number, field<EffectCommon, &EffectCommon::width>},
    {"height", K::Number, field<EffectCommon, &EffectCommon::height>},
    {"fadeIn", K::Time, field<EffectCommon, &EffectCommon::fadeIn>},
    {"fadeOut", K::Time, field<EffectCommon, &EffectCommon::fadeOut>},
};

// The entries of kind Look in kButton address a ButtonLook, and these entries apply to that
// address.
constexpr FieldInfo kLook[] = {
    {"image", K::Texture, field<ButtonLook, &ButtonLook::texture>},
    {"uStart", K::Number, field<ButtonLook, &ButtonLook::uStart>},
    {"vStart", K::Number, field<ButtonLook, &ButtonLook::vStart>},
    {"uExtent", K::Number, field<ButtonLook, &ButtonLook::uExtent>},
    {"vExtent", K::Number, field<ButtonLook, &ButtonLook::vExtent>},
};

constexpr FieldInfo kDisplay[] = {
    {"windowed", K::Flag, field<DisplaySettings, &DisplaySettings::windowed>},
    {"allowModeToggle", K::Flag, field<DisplaySettings, &DisplaySettings::allowModeToggle>},
    {"aspect", K::Number, field<DisplaySettings, &DisplaySettings::aspect>},
    {"windowHeight", K::Integer, field<DisplaySettings, &DisplaySettings::windowHeight>},
};

// "file" is a Name, kept as written because it is looked up as a file. "title" is Text.
constexpr FieldInfo kSong[] = {
    {"file", K::Name, field<SongRecord, &SongRecord::fileName>},
    {"title", K::Text, field<SongRecord, &SongRecord::title>},
    {"stream", K::Flag, field<SongRecord, &SongRecord::isStream>},
    {"moduleFlags", K::Integer, field<SongRecord, &SongRecord::moduleFlags>},
};

using Image = ImageEffectRecord;
constexpr FieldInfo kImage[] = {
    {"image", K::Texture, field<Image, &Image::texture>},
    {"uStart", K::Number, field<Image, &Image::uStart>},
    {"vStart", K::Number, field<Image, &Image::vStart>},
    {"uExtent", K::Number, field<Image, &Image::uExtent>},
    {"vExtent", K::Number, field<Image, &Image::vExtent>},
};

using Toggled = ToggledImageEffectRecord;
constexpr FieldInfo kToggled[] = {
    {"image", K::Texture, field<Toggled, &Toggled::texture>},
    {"uStart", K::Number, field<Toggled, &Toggled::uStart>},
    {"vStart", K::Number, field<Toggled, &Toggled::vStart>},
    {"uExtent", K::Number, field<Toggled, &Toggled::uExtent>},
    {"vExtent", K::Number, field<Toggled, &Toggled::vExtent>},
    {"signal", K::Integer, field<Toggled, &Toggled::signal>},
};

using Button = ButtonEffectRecord;
constexpr FieldInfo kButton[] = {
    {"normal", K::Look, field<Button, &Button::normal>},
    {"hover", K::Look, field<Button, &Button::hover>},
    {"pressed", K::Look, field<Button, &Button::pressed>},
    {"command", K::Command, field<Button, &Button::command>},
    {"argument", K::Integer, field<Button, &Button::argument>},
};

using Slider = SliderBarEffectRecord;
constexpr FieldInfo kSlider[] = {
    {"image", K::Texture, field<Slider, &Slider::texture>},
    {"knobPixelWidth", K::Integer, field<Slider, &Slider::knobPixelWidth>},
    {"knobPixelHeight", K::Integer, field<Slider, &Slider::knobPixelHeight>},
    {"command", K::Command, field<Slider, &Slider::command>},
    {"uMax", K::Number, field<Slider, &Slider::uMax>},
    {"vMax", K::Number, field<Slider, &Slider::vMax>},
};

using SongName = SongNameEffectRecord;
constexpr FieldInfo kSongName[] = {
    {"font", K::Text, field<SongName, &SongName::fontName>},
    {"bold", K::Flag, field<SongName, &SongName::bold>},
    {"italic", K::Flag, field<SongName, &SongName::italic>},
    {"strikeOut", K::Flag, field<SongName, &SongName::strikeOut>},
    {"underline", K::Flag, field<SongName, &SongName::underline>},
    {"scrollSpeed", K::Time, field<SongName, &SongName::scrollSpeed>},
    {"bottomColour", K::Colour, field<SongName, &SongName::bottomColour>},
    {"topColour", K::Colour, field<SongName, &SongName::topColour>},
};

using Scroller = VerticalScrollerEffectRecord;
constexpr FieldInfo kScroller[] = {
    {"text", K::Text, field<Scroller, &Scroller::text>},
    {"font", K::Text, field<Scroller, &Scroller::fontName>},
    {"fontHeight", K::Integer, field<Scroller, &Scroller::fontHeight>},
    {"bold", K::Flag, field<Scroller, &Scroller::bold>},
    {"italic", K::Flag, field<Scroller, &Scroller::italic>},
    {"strikeOut", K::Flag, field<Scroller, &Scroller::strikeOut>},
    {"underline", K::Flag, field<Scroller, &Scroller::underline>},
    {"textColour", K::Colour, field<Scroller, &Scroller::textColour>},
    {"format", K::TextFormat, field<Scroller, &Scroller::format>},
    {"scrollSpeed", K::Time, field<Scroller, &Scroller::scrollSpeed>},
    {"signal", K::Integer, field<Scroller, &Scroller::signal>},
};

using Animation = AnimationEffectRecord;
constexpr FieldInfo kAnimation[] = {
    {"frameList", K::Name, field<Animation, &Animation::listName>},
    {"frameDuration", K::Time, field<Animation, &Animation::frameDuration>},
};

// A variable template gives one array per visualizer record type, since each address function is
// bound to its type. The visualizer tables copy its five entries by index, so these keys come
// first and in the same order in each of them.
template <typename Record>
constexpr FieldInfo kAnalysis[] = {
    {"bandCount", K::Integer, analysisField<Record, &VisualizerSettings::bandCount>},
    {"barCount", K::Integer, analysisField<Record, &VisualizerSettings::barCount>},
    {"scale", K::Number, analysisField<Record, &VisualizerSettings::scale>},
    {"linear", K::Flag, analysisField<Record, &VisualizerSettings::linear>},
    {"ceiling", K::Number, analysisField<Record, &VisualizerSettings::ceiling>},
};

using Plasma = PlasmaVisualizerRecord;
constexpr FieldInfo kPlasma[] = {
    kAnalysis<Plasma>[0],
    kAnalysis<Plasma>[1],
    kAnalysis<Plasma>[2],
    kAnalysis<Plasma>[3],
    kAnalysis<Plasma>[4],
    { "columns", K::Integer, field<Plasma, &Plasma::columns> },
    { "rows", K::Integer, field<Plasma, &Plasma::rows> },
};

using Bars = VerticalEQBarsVisualizerRecord;
constexpr FieldInfo kBars[] = {
    kAnalysis<Bars>[0],
    kAnalysis<Bars>[1],
    kAnalysis<Bars>[2],
    kAnalysis<Bars>[3],
    kAnalysis<Bars>[4],
    { "decaySeconds", K::Number, field<Bars, &Bars::decaySeconds> },
    { "leftColour", K::Colour, field<Bars, &Bars::leftColour> },
    { "centreColour", K::Colour, field<Bars, &Bars::centreColour> },
    { "rightColour", K::Colour, field<Bars, &Bars::rightColour> },
    { "barWidth", K::Number, field<Bars, &Bars::barWidth> },
};

using Bouncing = BouncingEQVisualizerRecord;
constexpr FieldInfo kBouncing[] = {
    kAnalysis<Bouncing>[0],
    kAnalysis<Bouncing>[1],
    kAnalysis<Bouncing>[2],
    kAnalysis<Bouncing>[3],
    kAnalysis<Bouncing>[4],
    { "decaySeconds", K::Number, field<Bouncing, &Bouncing::decaySeconds> },
    { "baseColour", K::Colour, field<Bouncing, &Bouncing::baseColour> },
    { "peakColour", K::Colour, field<Bouncing, &Bouncing::peakColour> },
    { "gap", K::Number, field<Bouncing, &Bouncing::gap> },
};

// The beat flower has only the analysis fields, so its table is kAnalysis itself, bound by
// reference. The bound of 5 must equal kAnalysis's length or this does not compile.
constexpr const FieldInfo (&kFlower)[5] = kAnalysis<BeatFlowerVisualizerRecord>;

// Each typeCode equals the entry's index, 0 to 10, which keeps effectTypes() in type-code order.
constexpr EffectTypeInfo kEffects[] = {
    {"image", 0, kImage},         {"button", 1, kButton},          {"bouncing-eq", 2, kBouncing},
    {"animation", 3, kAnimation}, {"song-name", 4, kSongName},     {"slider", 5, kSlider},
    {"scroller", 6, kScroller},   {"eq-bars", 7, kBars},           {"plasma", 8, kPlasma},
    {"beat-flower", 9, kFlower},  {"toggled-image", 10, kToggled},
};

// Codes 0 to 8 in order. A name is looked up by value, and a value by name, through
// commandNames().
constexpr NamedValue kCommands[] = {
    {"play", 0},      {"pause", 1},  {"stop", 2},   {"previous", 3}, {"next", 4},
    {"play-song", 5}, {"volume", 6}, {"signal", 7}, {"exit", 8},
};

// Each value is a single bit. 0x80, 0x200 and 0x400 have no name in this table.
constexpr NamedValue kTextFormats[] = {
    {"center", 0x1},     {"right", 0x2},       {"vcenter", 0x4},     {"bottom", 0x8},
    {"wordbreak", 0x10}, {"singleline", 0x20}, {"expandtabs", 0x40}, {"noclip", 0x100},
    {"noprefix", 0x800},
};

} // namespace

// The spans refer to static arrays and stay valid for the whole run.
std::span<const FieldInfo> commonFields() {
    return kCommon;
}
std::span<const FieldInfo> lookFields() {
    return kLook;
}
std::span<const FieldInfo> displayFields() {
    return kDisplay;
}
std::span<const FieldInfo> songFields() {
    return kSong;
}
std::span<const EffectTypeInfo> effectTypes() {
    return kEffects;
}
std::span<const NamedValue> commandNames() {
    return kCommands;
}
std::span<const NamedValue> textFormatNames() {
    return kTextFormats;
}

// A linear scan of the eleven entries with an exact, case-sensitive comparison. It returns nullptr
// for an unknown type.
const EffectTypeInfo* findEffectType(std::string_view typeName) {
    for (const EffectTypeInfo& info : kEffects)
        if (typeName == info.typeName)
            return &info;
    return nullptr;
}

// std::visit gives the address of whichever alternative is active, including one that no table
// describes.
void* recordAddress(EffectRecord& effect) {
    return std::visit([](auto& record) -> void* { return &record; }, effect);
}

// The choice is made at compile time for each alternative. A type derived from EffectCommon yields
// its base; any other yields nullptr, which callers must check before applying commonFields().
EffectCommon* commonPart(EffectRecord& effect) {
    return std::visit(
        [](auto& record) -> EffectCommon* {
            if constexpr (std::is_base_of_v<EffectCommon, std::decay_t<decltype(record)>>)
                return &record;
            else
                return nullptr;
        },
        effect);
}

} // namespace tools
