// Object lifetimes: DCs, fonts, selection and deletion, and the registry of live handles.

#include "host/text/gdiObjects.h"

#include <new>
#include <string_view>
#include <unordered_map>

namespace host::text {

namespace {

// CreateFontW stops reading the face name at this many units, so a longer name is cut to its first
// 31 and an unterminated buffer is not read past them.
constexpr int kFaceNameChars = 31; // GDI's LF_FACESIZE less the terminator

// Each live handle maps to exactly one kind, and every lookup names the kind it wants, so a font
// passed where a DC is expected is refused. Screen and memory DCs are kept apart so that ReleaseDC
// and DeleteDC each accept only their own.
enum class HandleKind { ScreenDc, MemoryDc, Font, Bitmap };

// Live handles and their kinds. Created on first use and never destroyed, like the stock objects,
// so that a handle released during static destruction is still checked safely.
struct Registry {
    // Held for every read or change of `live` and of the objects' shared fields (selections,
    // selectedInto, a DC's font, bitmap, colour and mode).
    std::mutex mutex;
    // Keys are the object addresses as seen through the handle base types (GdiObject,
    // DeviceContext), so registration converts the same way before storing.
    std::unordered_map<const void*, HandleKind> live;
};

Registry& registry() {
    // A function-local static is initialised once even if first calls race; the heap object is
    // never freed.
    static Registry* instance = new Registry;
    return *instance;
}

// With the registry lock held.
bool isLive(const void* handle, HandleKind kind) {
    if (!handle)
        return false;
    const auto found = registry().live.find(handle);
    // A live address with another kind counts as not live, e.g. a font handle given to DeleteDC.
    return found != registry().live.end() && found->second == kind;
}

bool isLiveDc(const void* handle) {
    // For calls that act on both the screen's DC and memory DCs.
    return isLive(handle, HandleKind::MemoryDc) || isLive(handle, HandleKind::ScreenDc);
}

// With the registry lock held; false when there is no memory for the entry.
bool addLive(const void* handle, HandleKind kind) {
    // emplace can throw std::bad_alloc; it is turned into false so the public calls can fail with
    // null. An address already present keeps its kind and still yields true.
    try {
        registry().live.emplace(handle, kind);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The stock font and the stock 1 x 1 bitmap every new DC starts with. Never deleted.
struct StockObjects {
    FontObject* font = nullptr;
    BitmapObject* bitmap = nullptr;
};

const StockObjects& stockObjects() {
    // Runs once. The stock font has no resolved font, so drawStateOf and resolvedFontOf fall back
    // to defaultFont() for it. Its one calloc'ed pixel starts zeroed.
    static const StockObjects* stock = [] {
        auto* objects = new StockObjects;
        objects->font = new FontObject(nullptr, false, false, true);
        std::unique_ptr<std::uint8_t[], FreeDeleter> pixel(static_cast<std::uint8_t*>(std::calloc(1, 4)));
        objects->bitmap = new BitmapObject(1, 1, false, std::move(pixel), true);
        std::lock_guard lock(registry().mutex);
        registry().live.emplace(static_cast<const GdiObject*>(objects->font), HandleKind::Font);
        registry().live.emplace(static_cast<const GdiObject*>(objects->bitmap), HandleKind::Bitmap);
        return objects;
    }();
    return *stock;
}

// Takes the DC's objects out of it, so that they can be deleted; with the registry lock held.
void deselectAll(DcObject& dc) {
    // Lowering the count lets DeleteObject free the font once no DC holds it.
    if (dc.font)
        --dc.font->selections;
    // The stock bitmap never records a DC, so it is left alone; a bitmap that names another DC is
    // not touched.
    if (dc.bitmap && dc.bitmap->selectedInto == &dc)
        dc.bitmap->selectedInto = nullptr;
    dc.font = nullptr;
    dc.bitmap = nullptr;
}

HDC newDc(bool memory) {
    // Fetched before locking: its first call takes the registry lock itself, and std::mutex cannot
    // be locked twice by one thread.
    const StockObjects& stock = stockObjects();
    // Every new DC starts with the stock font; only memory DCs get the stock bitmap.
    auto* dc = new (std::nothrow) DcObject(memory, stock.font, memory ? stock.bitmap : nullptr);
    if (!dc)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    if (!addLive(static_cast<const DeviceContext*>(dc),
                 memory ? HandleKind::MemoryDc : HandleKind::ScreenDc)) {
        delete dc;
        return nullptr;
    }
    // Counted only after registration succeeded, so a failed DC leaves the stock font's count
    // unchanged.
    ++stock.font->selections;
    return dc;
}

// With the lock held. Deselects first so counts drop, and erases before deleting so the freed
// address no longer validates.
void destroyDc(DcObject* dc) {
    deselectAll(*dc);
    registry().live.erase(static_cast<const DeviceContext*>(dc));
    delete dc;
}

} // namespace

// ---- Device contexts ------------------------------------------------------------------------

HDC GetDC(HWND window) {
    // Only the screen (a null window) gives a DC; any window yields null.
    return window ? nullptr : newDc(false);
}

int ReleaseDC(HWND window, HDC dc) {
    std::lock_guard lock(registry().mutex);
    if (window || !isLive(dc, HandleKind::ScreenDc))
        return 0;
    destroyDc(static_cast<DcObject*>(dc));
    return 1;
}

// A given DC must be live but nothing is taken from it; null is accepted too.
HDC CreateCompatibleDC(HDC dc) {
    if (dc) {
        std::lock_guard lock(registry().mutex);
        if (!isLiveDc(dc))
            return nullptr;
    }
    return newDc(true);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard lock(registry().mutex);
    if (!isLive(dc, HandleKind::MemoryDc))
        return 0; // the screen's DC goes back with ReleaseDC
    destroyDc(static_cast<DcObject*>(dc));
    return 1;
}

int SetBkMode(HDC dc, int mode) {
    std::lock_guard lock(registry().mutex);
    // An unknown mode returns 0 and leaves the DC's mode unchanged.
    if (!isLiveDc(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    auto* object = static_cast<DcObject*>(dc);
    const int previous = object->backgroundMode;
    object->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    std::lock_guard lock(registry().mutex);
    if (!isLiveDc(dc))
        return CLR_INVALID;
    auto* object = static_cast<DcObject*>(dc);
    const COLORREF previous = object->textColour;
    // Keeps only the low 24 colour bits, e.g. 0x01FF0000 is stored as 0x00FF0000; the previous
    // colour is returned.
    object->textColour = colour & 0x00FFFFFF;
    return previous;
}

// Returns the object the new one replaced, or null when nothing was selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard lock(registry().mutex);
    if (!isLiveDc(dc))
        return nullptr;
    auto* target = static_cast<DcObject*>(dc);
    if (isLive(object, HandleKind::Font)) {
        auto* font = static_cast<FontObject*>(static_cast<Font*>(object));
        FontObject* previous = target->font;
        // Raised before the old one is lowered, so reselecting the font already in the DC ends
        // where it began, e.g. 1 to 2 to 1.
        ++font->selections;
        if (previous)
            --previous->selections;
        target->font = font;
        return previous;
    }
    if (isLive(object, HandleKind::Bitmap)) {
        auto* bitmap = static_cast<BitmapObject*>(static_cast<Bitmap*>(object));
        if (!target->memory)
            return nullptr; // only memory DCs take bitmaps
        // The stock bitmap may sit in any number of DCs, and reselecting a bitmap into the DC that
        // already holds it is allowed.
        if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != target)
            return nullptr; // a bitmap is in one DC at a time
        BitmapObject* previous = target->bitmap;
        if (previous && previous->selectedInto == target)
            previous->selectedInto = nullptr;
        // The stock bitmap never records a DC, so it can go on being selected anywhere.
        if (!bitmap->stock)
            bitmap->selectedInto = target;
        target->bitmap = bitmap;
        return previous;
    }
    return nullptr;
}

// Stock objects answer success without being freed; a font still counted in a DC or a selected
// bitmap answers 0 and stays live.
BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(registry().mutex);
    if (isLive(object, HandleKind::Font)) {
        auto* font = static_cast<FontObject*>(static_cast<Font*>(object));
        if (font->stock)
            return 1; // deleting a stock object does nothing, as in GDI
        if (font->selections > 0)
            return 0;
        registry().live.erase(object);
        delete font;
        return 1;
    }
    if (isLive(object, HandleKind::Bitmap)) {
        auto* bitmap = static_cast<BitmapObject*>(static_cast<Bitmap*>(object));
        if (bitmap->stock)
            return 1;
        if (bitmap->selectedInto)
            return 0;
        registry().live.erase(object);
        delete bitmap;
        return 1;
    }
    return 0;
}

// ---- Fonts ------------------------------------------------------------------------------------

HFONT CreateFontW(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/,
                  const WCHAR* faceName) {
    // The face name is read up to its terminator or GDI's limit, whichever comes first.
    std::size_t nameLength = 0;
    // A null face name reads as empty; resolveFont chooses the face.
    while (faceName && nameLength < kFaceNameChars && faceName[nameLength])
        ++nameLength;
    const ResolvedFont* resolved =
        resolveFont(std::u16string_view(faceName ? faceName : u"", nameLength), height, weight, italic != 0);
    if (!resolved)
        return nullptr;
    // Underline and strike-out live on this object, not on the resolved font, so fonts differing
    // only in them share it.
    auto* font = new (std::nothrow) FontObject(resolved, underline != 0, strikeOut != 0, false);
    if (!font)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    if (!addLive(static_cast<const GdiObject*>(font), HandleKind::Font)) {
        delete font;
        return nullptr;
    }
    return font;
}

namespace {

const ResolvedFont* resolvedFontOf(HFONT font) {
    const ResolvedFont* resolved = nullptr;
    {
        std::lock_guard lock(registry().mutex);
        if (!isLive(static_cast<const GdiObject*>(font), HandleKind::Font))
            return nullptr;
        // Read under the lock, then released before defaultFont() is called. A null resolved marks
        // the stock font.
        resolved = font ? static_cast<const FontObject*>(font)->resolved : nullptr;
    }
    return resolved ? resolved : defaultFont(); // the stock font
}

} // namespace

const char* fontFilePath(HFONT font) {
    const ResolvedFont* resolved = resolvedFontOf(font);
    return resolved ? resolved->file.c_str() : "";
}

const char* fontFamilyName(HFONT font) {
    const ResolvedFont* resolved = resolvedFontOf(font);
    return resolved ? resolved->family.c_str() : "";
}

// ---- Shared with drawing and DIBs -------------------------------------------------------------

bool drawStateOf(HDC dc, DrawState& state) {
    // Copies what drawing needs under the lock, so DrawTextExW can draw without holding it.
    const ResolvedFont* font = nullptr;
    {
        std::lock_guard lock(registry().mutex);
        if (!isLiveDc(dc))
            return false;
        const auto* object = static_cast<const DcObject*>(dc);
        if (object->font) {
            font = object->font->resolved;
            state.underline = object->font->underline;
            state.strikeOut = object->font->strikeOut;
        }
        // The stock bitmap counts as nothing to draw into, so its one pixel is never written.
        state.bitmap = object->bitmap && !object->bitmap->stock ? object->bitmap : nullptr;
        state.textColour = object->textColour;
    }
    state.font = font ? font : defaultFont();
    return state.font != nullptr;
}

BitmapObject* unselectedBitmap(HBITMAP bitmap) {
    std::lock_guard lock(registry().mutex);
    if (!isLive(static_cast<const GdiObject*>(bitmap), HandleKind::Bitmap))
        return nullptr;
    auto* object = static_cast<BitmapObject*>(bitmap);
    // Refused when stock or held by a DC, so its pixels are not changed under a DC.
    return object->stock || object->selectedInto ? nullptr : object;
}

bool registerBitmap(BitmapObject* bitmap) {
    std::lock_guard lock(registry().mutex);
    if (addLive(static_cast<const GdiObject*>(bitmap), HandleKind::Bitmap))
        return true;
    // On failure the bitmap is deleted here, so the caller must not use the pointer after false.
    delete bitmap;
    return false;
}

} // namespace host::text
