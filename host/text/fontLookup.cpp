// Face names to font files through fontconfig: the match the fonts are drawn with, and the
// finer question of whether a name is really served.

#include "host/text/fontCache.h"
#include "host/text/fontLookup.h"

#include "host/text/codePage.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <memory>

namespace host::text {

namespace {

struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// fontconfig is started once per process; false when it cannot be.
bool fontconfigReady() {
    // FcInit runs only on the first call; its result is kept, so a failed start is not retried and
    // every later lookup answers at once.
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

bool sameFamily(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

} // namespace

// Leaves `match` as it was on any false return, except that `file` may already be set when the
// face index or family is then missing.
bool findFaceFile(std::u16string_view faceName, int weight, bool italic, FaceFile& match) {
    if (!fontconfigReady())
        return false;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return false;
    const std::string family = utf16ToUtf8(faceName);
    // An empty name adds no family, so fontconfig's default family decides.
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Converts the GDI/OpenType weight scale to fontconfig's own, so that 400 asks for regular and
    // 700 for bold.
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline fonts are asked for, since they can be sized to any pixel height.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr best(FcFontMatch(nullptr, pattern.get(), &result));
    if (!best)
        return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(best.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    match.file = reinterpret_cast<const char*>(file);
    // When the match names no index, the earlier value stays (0 for a fresh FaceFile).
    FcPatternGetInteger(best.get(), FC_INDEX, 0, &match.index);
    FcChar8* familyName = nullptr;
    if (FcPatternGetString(best.get(), FC_FAMILY, 0, &familyName) == FcResultMatch && familyName)
        match.family = reinterpret_cast<const char*>(familyName);
    return true;
}

// A face fontconfig binds strongly to the name (the name itself, or a metric-compatible stand-in
// such as Liberation Sans for Arial) counts as the face asked for.
FaceLookup lookUpFace(const std::string& faceName) {
    if (!fontconfigReady())
        return {FaceMatch::NoLookup, {}};
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return {FaceMatch::NoMemory, {}};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return {FaceMatch::NoFace, {}};
    const auto* matched = reinterpret_cast<const char*>(family);
    // Walks the pattern after substitution, in which the asked-for name and the aliases fontconfig
    // added sit as family values, each with its binding.
    FcPatternIter it;
    FcPatternIterStart(pattern.get(), &it);
    do {
        // In this do-while, `continue` jumps to FcPatternIterNext, so the walk still advances past
        // other properties.
        if (std::strcmp(FcPatternIterGetObject(pattern.get(), &it), FC_FAMILY) != 0)
            continue;
        for (int i = 0; i < FcPatternIterValueCount(pattern.get(), &it); ++i) {
            FcValue value{};
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern.get(), &it, i, &value, &binding) != FcResultMatch)
                continue;
            if (binding == FcValueBindingWeak)
                break; // the strong names come first
            // Compared without regard to case: for example, asking for "arial" when the matched
            // family is "Arial" still gives Named.
            if (value.type == FcTypeString && sameFamily(reinterpret_cast<const char*>(value.u.s), matched))
                return {FaceMatch::Named, matched};
        }
    } while (FcPatternIterNext(pattern.get(), &it));
    // The matched face came only through weak aliases or defaults, so its widths may differ from
    // those of the face asked for.
    return {FaceMatch::Other, matched};
}

const char* fontLookupName() {
    return "fontconfig";
}

} // namespace host::text
