// Fonts: FreeType faces and sizes of the files the font lookup names, and the process-wide glyph
// cache.

#include "host/text/codePage.h"
#include "host/text/fontCache.h"
#include "host/text/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace host::text {

namespace {

constexpr int kMaxPixelHeight = 2048; // larger requests are drawn at this size (pixels)
constexpr int kDefaultHeight = 16;    // cell height of height 0 and of a new DC's font (pixels)
constexpr char32_t kCodePointCount = 0x110000;
constexpr int kPageSize = 256; // code points per glyph page
constexpr int kSemiBold = 600; // GDI weights from here on are bold

struct GlyphPage {
    std::atomic<const Glyph*> glyphs[kPageSize] = {};
};

} // namespace

// The glyph table is two levels of atomic pointers over all of Unicode: readers take no lock, a
// writer (holding the cache lock) publishes a page or a glyph only once it is complete.
class Strike {
  public:
    Strike(FT_Face face, FT_Size size, bool embolden, bool oblique)
        : face(face), size(size), embolden(embolden), oblique(oblique) {}

    const FT_Face face;
    const FT_Size size;
    const bool embolden; // the face is lighter than the weight asked for
    const bool oblique;  // italic was asked for and the face is upright
    std::atomic<GlyphPage*> pages[kCodePointCount / kPageSize] = {};
};

namespace {

struct FontKey {
    std::u16string face;
    int height;
    int weight;
    bool italic;
};

struct FontKeyView {
    std::u16string_view face;
    int height;
    int weight;
    bool italic;
};

// Heterogeneous lookup, so that a cache hit does not copy the face name.
struct FontKeyHash {
    using is_transparent = void;
    std::size_t operator()(const FontKeyView& key) const {
        std::size_t hash = std::hash<std::u16string_view>{}(key.face);
        hash ^= std::hash<int>{}(key.height) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        hash ^= std::hash<int>{}(key.weight * 2 + (key.italic ? 1 : 0)) + 0x9E3779B97F4A7C15ull +
                (hash << 6) + (hash >> 2);
        return hash;
    }
    std::size_t operator()(const FontKey& key) const { return (*this)(view(key)); }
    static FontKeyView view(const FontKey& key) { return {key.face, key.height, key.weight, key.italic}; }
};

struct FontKeyEqual {
    using is_transparent = void;
    static bool same(const FontKeyView& a, const FontKeyView& b) {
        return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.face == b.face;
    }
    bool operator()(const FontKey& a, const FontKey& b) const {
        return same(FontKeyHash::view(a), FontKeyHash::view(b));
    }
    bool operator()(const FontKeyView& a, const FontKey& b) const { return same(a, FontKeyHash::view(b)); }
    bool operator()(const FontKey& a, const FontKeyView& b) const { return same(FontKeyHash::view(a), b); }
};

// Everything the font lookup and FreeType hand out, under one lock (a FreeType library and its faces
// are not thread-safe). Created on first use and never destroyed: fonts and glyphs are handed out
// as plain pointers to any thread until the process ends.
struct FontState {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool libraryTried = false;
    std::map<std::pair<std::string, int>, FT_Face> faces;            // (file, face index)
    std::map<std::tuple<FT_Face, int, bool, bool>, Strike*> strikes; // (face, pixels per em, bold, oblique)
    std::unordered_map<FontKey, std::unique_ptr<ResolvedFont>, FontKeyHash, FontKeyEqual> fonts;
};

FontState& fontState() {
    static FontState* state = new FontState; // intentionally immortal, see above
    return *state;
}

std::atomic<std::uint64_t> renderedGlyphs{0};

FT_Face openFace(FontState& state, const std::string& file, int index) {
    if (!state.libraryTried) {
        state.libraryTried = true;
        if (FT_Init_FreeType(&state.library) != 0)
            state.library = nullptr;
    }
    if (!state.library)
        return nullptr;
    const auto key = std::make_pair(file, index);
    if (auto found = state.faces.find(key); found != state.faces.end())
        return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(state.library, file.c_str(), index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    state.faces.emplace(key, face);
    return face;
}

Strike* strikeFor(FontState& state, FT_Face face, int pixelsPerEm, bool embolden, bool oblique) {
    const auto key = std::make_tuple(face, pixelsPerEm, embolden, oblique);
    if (auto found = state.strikes.find(key); found != state.strikes.end())
        return found->second;
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0)
        return nullptr;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelsPerEm)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto* strike = new Strike(face, size, embolden, oblique);
    state.strikes.emplace(key, strike);
    return strike;
}

int roundToInt(double value) {
    return int(std::lround(value));
}

// The vertical metrics GDI reports for a TrueType face: the cell is the face's Windows ascent and
// descent, so that a positive height (the cell) gives the same em size as on Windows.
FontMetrics metricsFor(FT_Face face, int height, int& pixelsPerEm) {
    const double unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double ascentUnits = face->ascender;
    double descentUnits = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = unitsPerEm * 0.8;
        descentUnits = unitsPerEm * 0.2;
    }

    FontMetrics metrics;
    if (height > 0) {
        pixelsPerEm =
            std::clamp(roundToInt(height * unitsPerEm / (ascentUnits + descentUnits)), 1, kMaxPixelHeight);
        const double scale = pixelsPerEm / unitsPerEm;
        metrics.ascent = std::min(roundToInt(ascentUnits * scale), height);
        metrics.descent = height - metrics.ascent;
    } else {
        pixelsPerEm = std::clamp(-height, 1, kMaxPixelHeight);
        const double scale = pixelsPerEm / unitsPerEm;
        metrics.ascent = roundToInt(ascentUnits * scale);
        metrics.descent = roundToInt(descentUnits * scale);
    }
    metrics.cellHeight = std::max(1, metrics.ascent + metrics.descent);
    const double scale = pixelsPerEm / unitsPerEm;

    metrics.averageCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                                   ? std::max(1, roundToInt(os2->xAvgCharWidth * scale))
                                   : std::max(1, pixelsPerEm / 2);

    // FreeType gives the underline position as the centre of the stroke, below the baseline when
    // negative.
    metrics.underlineThickness = face->underline_thickness > 0
                                     ? std::max(1, roundToInt(face->underline_thickness * scale))
                                     : std::max(1, pixelsPerEm / 14);
    const double underlineCentre =
        metrics.ascent -
        (face->underline_thickness > 0 ? face->underline_position * scale : -pixelsPerEm / 10.0);
    metrics.underlineTop = roundToInt(underlineCentre - metrics.underlineThickness / 2.0);
    metrics.strikeOutThickness = os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0
                                     ? std::max(1, roundToInt(os2->yStrikeoutSize * scale))
                                     : metrics.underlineThickness;
    metrics.strikeOutTop =
        roundToInt(metrics.ascent - metrics.ascent / 3.0 - metrics.strikeOutThickness / 2.0);

    // Room for accents, descenders, hinting and emboldening beyond the cell.
    const int slack = 2 + pixelsPerEm / 16;
    metrics.inkAbove = std::max(0, int(std::ceil(face->bbox.yMax * scale)) - metrics.ascent) + slack;
    metrics.inkBelow = std::max(0, int(std::ceil(-face->bbox.yMin * scale)) - metrics.descent) + slack;
    metrics.inkAbove = std::max(metrics.inkAbove, -metrics.underlineTop);
    metrics.inkBelow =
        std::max(metrics.inkBelow, metrics.underlineTop + metrics.underlineThickness - metrics.cellHeight);
    return metrics;
}

std::unique_ptr<ResolvedFont> resolveUncached(FontState& state, std::u16string_view faceName, int height,
                                              int weight, bool italic) {
    FaceFile match;
    if (!findFaceFile(faceName, weight, italic, match))
        return nullptr;
    FT_Face face = openFace(state, match.file, match.index);
    if (!face)
        return nullptr;
    auto font = std::make_unique<ResolvedFont>();
    int pixelsPerEm = 0;
    font->metrics = metricsFor(face, height, pixelsPerEm);
    // The face's own style decides (the lookup's synthetic rules report a regular face matched for
    // bold as bold).
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const bool faceIsBold = (face->style_flags & FT_STYLE_FLAG_BOLD) ||
                            (os2 && os2->version != 0xFFFF && os2->usWeightClass >= kSemiBold);
    const bool embolden = weight >= kSemiBold && !faceIsBold;
    const bool oblique = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    font->strike = strikeFor(state, face, pixelsPerEm, embolden, oblique);
    if (!font->strike)
        return nullptr;
    font->file = std::move(match.file);
    font->family = std::move(match.family);
    return font;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Renders one glyph with FreeType; the caller holds the state lock.
std::unique_ptr<Glyph> renderGlyph(Strike& strike, char32_t codePoint) {
    auto glyph = std::make_unique<Glyph>();
    const FT_UInt index = FT_Get_Char_Index(strike.face, codePoint);
    if (index == 0 && isControl(codePoint))
        return glyph; // controls the face does not draw take no room
    if (FT_Activate_Size(strike.size) != 0 || FT_Load_Glyph(strike.face, index, FT_LOAD_NO_BITMAP) != 0)
        return glyph;
    FT_GlyphSlot slot = strike.face->glyph;
    if (strike.oblique)
        FT_GlyphSlot_Oblique(slot);
    if (strike.embolden)
        FT_GlyphSlot_Embolden(slot);
    glyph->advance = int((slot->advance.x + 32) >> 6);
    renderedGlyphs.fetch_add(1, std::memory_order_relaxed);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch <= 0 || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    // Coverage levels other than 256 would need rescaling; FreeType's normal mode gives 256.
    const int levels = std::max(2, int(bitmap.num_grays));
    glyph->width = int(bitmap.width);
    glyph->rows = int(bitmap.rows);
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->coverage = std::make_unique<std::uint8_t[]>(std::size_t(glyph->width) * std::size_t(glyph->rows));
    for (int row = 0; row < glyph->rows; ++row) {
        const unsigned char* source = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
        std::uint8_t* target = glyph->coverage.get() + std::size_t(row) * std::size_t(glyph->width);
        if (levels == 256)
            std::memcpy(target, source, std::size_t(glyph->width));
        else
            for (int column = 0; column < glyph->width; ++column)
                target[column] = std::uint8_t(std::min(255, source[column] * 255 / (levels - 1)));
    }
    return glyph;
}

const Glyph& renderAndStore(Strike& strike, char32_t codePoint) {
    FontState& state = fontState();
    std::lock_guard lock(state.mutex);
    std::atomic<GlyphPage*>& pageSlot = strike.pages[codePoint / kPageSize];
    GlyphPage* page = pageSlot.load(std::memory_order_acquire);
    if (!page) {
        page = new GlyphPage;
        pageSlot.store(page, std::memory_order_release);
    }
    std::atomic<const Glyph*>& glyphSlot = page->glyphs[codePoint % kPageSize];
    if (const Glyph* glyph = glyphSlot.load(std::memory_order_acquire))
        return *glyph; // another thread rendered it meanwhile
    const Glyph* glyph = renderGlyph(strike, codePoint).release();
    glyphSlot.store(glyph, std::memory_order_release);
    return *glyph;
}

} // namespace

const Glyph& glyphFor(Strike& strike, char32_t codePoint) {
    if (codePoint >= kCodePointCount)
        codePoint = 0xFFFD;
    if (const GlyphPage* page = strike.pages[codePoint / kPageSize].load(std::memory_order_acquire))
        if (const Glyph* glyph = page->glyphs[codePoint % kPageSize].load(std::memory_order_acquire))
            return *glyph;
    return renderAndStore(strike, codePoint);
}

const ResolvedFont* resolveFont(std::u16string_view faceName, int height, int weight, bool italic) {
    if (height == 0)
        height = kDefaultHeight;
    height = std::clamp(height, -kMaxPixelHeight, kMaxPixelHeight);
    weight = weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
    FontState& state = fontState();
    std::lock_guard lock(state.mutex);
    const FontKeyView key{faceName, height, weight, italic};
    if (auto found = state.fonts.find(key); found != state.fonts.end())
        return found->second.get();
    // A failed resolution is kept too, so that it is not retried every frame.
    auto font = resolveUncached(state, faceName, height, weight, italic);
    const ResolvedFont* result = font.get();
    state.fonts.emplace(FontKey{std::u16string(faceName), height, weight, italic}, std::move(font));
    return result;
}

const ResolvedFont* defaultFont() {
    return resolveFont(u"sans-serif", kDefaultHeight, FW_NORMAL, false);
}

std::uint64_t glyphRenderCount() {
    return renderedGlyphs.load(std::memory_order_relaxed);
}

} // namespace host::text
