// The credits scroller: the showing's timing from the signal, the panel's fades, the text drawn
// afresh every frame (compared with host/text's own output), the black edge rows, the bitmap size
// under Rescale, and the buffers kept between frames.

#include "textEffectsTestSupport.h"

#include "effects/VerticalScrollerEffect.h"
#include "host/gfx/Texture.h"
#include "platform/memory.h"

#include <cstring>

namespace {

using namespace effectstest;
using gfxtest::colorNear;
using host::text::DT_CENTER;
using host::text::DT_NOCLIP;
using host::text::DT_WORDBREAK;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// `count` lines "Line 1", "Line 2", ...
std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + "\n";
    return text;
}

struct ScrollerRecord {
    std::string text = lines(25); // 600 pixels of 24-pixel lines
    std::uint32_t colour = 0x00FFFFFF;
    std::int32_t format = std::int32_t(DT_CENTER);
    std::int32_t scrollSpeed = 735;
    std::int32_t signal = 3;
    std::int32_t fontHeight = 24;

    std::string tail() const {
        RecordBytes numbers;
        numbers.i32(fontHeight).i32(0).i32(std::int32_t(colour)).i32(format).i32(scrollSpeed).i32(signal);
        return cString(text) + cString("Arial") + numbers.bytes;
    }
};

// A 240 × 240 window covered by the panel.
class Scrollers : public TextEffects {
  protected:
    void SetUp() override { prepare(240, 1.0f); }
    effects::VerticalScrollerEffect* loadScroller(const ScrollerRecord& record, std::int32_t fadeIn = 0,
                                                  std::int32_t fadeOut = 0, float height = 2.0f) {
        return load<effects::VerticalScrollerEffect>(height, fadeIn, fadeOut, record.tail());
    }
    // Raises the signal and draws the frame that takes it (which shows nothing) at global time g.
    void show(effects::VerticalScrollerEffect& effect, std::int32_t g) {
        player().RaiseSignal(effect.signal());
        EXPECT_EQ(frame(effect, 0, g, kWhite).at(120, 120), kWhite);
        EXPECT_TRUE(effect.active());
    }
    // The panel over white at a spot the text never reaches (the left margin).
    std::uint32_t panel(effects::VerticalScrollerEffect& effect, std::int32_t g) {
        return frame(effect, 0, g, kWhite).at(2, 120);
    }
};

TEST_F(Scrollers, ReadsItsRecordAndMeasuresTheTextBlock) {
    ScrollerRecord record;
    record.colour = 0x00123456;
    auto* effect = loadScroller(record);
    EXPECT_EQ(consumed, 24u + record.text.size() + 1 + 6 + 8 + 16);
    EXPECT_EQ(effect->GetTypeCode(), 6);
    EXPECT_STREQ(effect->text(), record.text.c_str());
    EXPECT_EQ(effect->textColour(), 0x00123456u);
    EXPECT_EQ(effect->signal(), 3);
    EXPECT_EQ(effect->pixelWidth(), 240);
    EXPECT_EQ(effect->pixelHeight(), 240);
    EXPECT_EQ(effect->textHeight(), 600) << "25 lines of a 24-pixel cell";
}

TEST_F(Scrollers, FollowsTheTimingOfAShowingFromTheSignal) {
    auto* effect = loadScroller(ScrollerRecord{}, 44100, 44100);
    EXPECT_EQ(panel(*effect, 0), kWhite) << "waiting for the signal";
    show(*effect, 1000);
    EXPECT_TRUE(colorNear(panel(*effect, 1000 + 11025), 0xFFC0C0C0, 2)) << "alpha 63 while fading in";
    EXPECT_EQ(frame(*effect, 0, 1000 + 22050).ink(0).right, 0) << "no text while fading in";
    EXPECT_TRUE(colorNear(panel(*effect, 1000 + 44099), kBlack, 2));

    const std::int32_t moving = 1000 + 44100; // the text enters at the bottom edge
    const Frame::Box entering = frame(*effect, 0, moving + 30 * 735).ink();
    EXPECT_GE(entering.top, 210) << "30 pixels up";
    EXPECT_GT(entering.bottom, entering.top);
    (void)frame(*effect, 0, moving + 617400 - 1); // 240 + 600 pixels take 840 × 735 frames
    EXPECT_EQ(effect->hideStart(), -1);
    (void)frame(*effect, 0, moving + 617400);
    const std::int32_t hide = moving + 617400;
    EXPECT_EQ(effect->hideStart(), hide);

    EXPECT_TRUE(colorNear(panel(*effect, hide + 11025), 0xFF3F3F3F, 2)) << "alpha 255 - 63";
    (void)frame(*effect, 0, hide + 44100);
    EXPECT_FALSE(effect->active());
    EXPECT_EQ(effect->showStart(), -1);
    EXPECT_EQ(panel(*effect, hide + 44200), kWhite) << "waiting again";
}

TEST_F(Scrollers, ASecondSignalDuringTheFadeInIsTakenWhenTheFadeInEnds) {
    auto* effect = loadScroller(ScrollerRecord{}, 1000, 1000);
    show(*effect, 0);
    player().RaiseSignal(3);
    (void)frame(*effect, 0, 500);
    EXPECT_EQ(effect->hideStart(), -1);
    (void)frame(*effect, 0, 1000);
    EXPECT_EQ(effect->hideStart(), 1000);
    EXPECT_TRUE(colorNear(panel(*effect, 1500), 0xFF7F7F7F, 2)) << "alpha 255 - 127";
    (void)frame(*effect, 0, 2000);
    EXPECT_FALSE(effect->active());
}

TEST_F(Scrollers, DrawsTheTextAfreshUprightWithBlackFirstAndLastRows) {
    ScrollerRecord record;
    record.text.clear();
    for (int i = 0; i < 15; ++i) // bars fill their lines: the text crosses both edge rows
        record.text += "|||| caf\xE9 |||| and a line long enough to wrap\n";
    record.colour = 0x00FF8000;
    record.format = std::int32_t(DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
    record.scrollSpeed = 1;
    auto* effect = loadScroller(record);
    show(*effect, 0);
    const Frame shown = frame(*effect, 0, 252); // the text's top 12 pixels above the panel

    std::u16string text;
    for (int i = 0; i < 15; ++i)
        text += u"|||| caf\u00E9 |||| and a line long enough to wrap\n";
    TextBitmap reference = referenceText(text, 24, false, {24, -12, 216, 228},
                                         DT_CENTER | DT_WORDBREAK | DT_NOCLIP | host::text::DT_NOPREFIX,
                                         host::text::RGB(0xFF, 0x80, 0x00), 240, 240);
    ASSERT_TRUE(reference.rowHasInk(0) && reference.rowHasInk(239));
    std::memset(reference.bytes.data(), 0, 240 * 4);
    std::memset(reference.bytes.data() + 239 * 240 * 4, 0, 240 * 4);
    ASSERT_NE(effect->pixels(), nullptr);
    EXPECT_EQ(std::memcmp(effect->pixels(), reference.bytes.data(), reference.bytes.size()), 0);

    // Opaque and upright: the bitmap's colours, filtered where four texels meet.
    for (int y = 1; y < 240; ++y)
        for (int x = 1; x < 240; ++x) {
            const std::uint32_t expected = kBlack | reference.sampled(x, y, 2) << 16 |
                                           reference.sampled(x, y, 1) << 8 | reference.sampled(x, y, 0);
            ASSERT_TRUE(colorNear(shown.at(x, y), expected, 3)) << "at " << x << ", " << y;
        }
}

// The block drawn once and copied must give, at every place, the pixels of drawing it afresh:
// clipped to its rectangle or not, a single line placed at the rectangle's bottom, and a text too
// tall to keep, which is drawn afresh.
TEST_F(Scrollers, CopiesOfTheTextBlockMatchDrawingItAfreshWherever) {
    using host::text::DT_BOTTOM;
    using host::text::DT_SINGLELINE;
    struct Case {
        std::string text;
        host::text::UINT format;
        bool prerendered;
        std::vector<std::int64_t> places; // pixels scrolled
    };
    std::string wrapped;
    for (int i = 0; i < 12; ++i)
        wrapped += "gjpqy \xC9\xC7 caf\xE9 and a line long enough to wrap\n";
    const std::vector<Case> cases = {
        {wrapped, DT_CENTER | DT_WORDBREAK | DT_NOCLIP, true, {0, 1, 13, 239, 240, 241, 500, 757}},
        {wrapped, DT_CENTER | DT_WORDBREAK, true, {1, 13, 239, 240, 241, 500}},
        {"gjpqy \xC9", DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP, true, {1, 5, 120, 240, 250}},
        {lines(700), DT_CENTER | DT_NOCLIP, false, {1, 300, 16000}}, // 16 800 pixels: not kept
    };
    std::int32_t signal = 10;
    for (const Case& c : cases) {
        ScrollerRecord record;
        record.text = c.text;
        record.format = std::int32_t(c.format);
        record.scrollSpeed = 1;
        record.signal = signal++;
        auto* effect = loadScroller(record);
        EXPECT_EQ(effect->prerendered(), c.prerendered) << c.text.substr(0, 20);
        show(*effect, 0);
        std::u16string wide;
        for (const char ch : c.text)
            wide += char16_t(std::uint8_t(ch)); // Windows-1252 and Latin-1 agree on these letters
        for (const std::int64_t scrolled : c.places) {
            (void)frame(*effect, 0, std::int32_t(scrolled));
            const auto top = std::int32_t(240 - scrolled);
            TextBitmap reference = referenceText(wide, 24, false, {24, top, 216, top + 240},
                                                 c.format | host::text::DT_NOPREFIX, host::text::RGB(0xFF, 0xFF, 0xFF),
                                                 240, 240);
            std::memset(reference.bytes.data(), 0, 240 * 4);
            std::memset(reference.bytes.data() + 239 * 240 * 4, 0, 240 * 4);
            ASSERT_NE(effect->pixels(), nullptr);
            EXPECT_EQ(std::memcmp(effect->pixels(), reference.bytes.data(), reference.bytes.size()), 0)
                << c.text.substr(0, 20) << " format " << c.format << " scrolled " << scrolled;
        }
    }
}

TEST_F(Scrollers, SignalMinusOneNeverShows) {
    ScrollerRecord record;
    record.signal = -1;
    auto* effect = loadScroller(record);
    for (std::int32_t signal = 0; signal < 4; ++signal)
        player().RaiseSignal(signal);
    EXPECT_EQ(panel(*effect, 0), kWhite);
    EXPECT_EQ(panel(*effect, 10), kWhite);
    EXPECT_FALSE(effect->active());
    EXPECT_TRUE(player().TakeSignal(0)) << "signals of others are left alone";
}

TEST_F(Scrollers, RescaleCoveringTheDesktopKeepsTheBitmapSize) {
    auto* effect = loadScroller(ScrollerRecord{});
    auto textureWidth = [&] {
        host::gfx::D3DSURFACE_DESC description;
        EXPECT_EQ(effect->texture()->GetLevelDesc(0, &description), host::gfx::D3D_OK);
        return description.Width;
    };
    fixture->disk.windowed = false;
    effect->Rescale(1.0f, 2.0f); // x and width halved
    EXPECT_EQ(effect->pixelWidth(), 240);
    EXPECT_EQ(textureWidth(), 240u);
    fixture->disk.windowed = true;
    effect->Rescale(1.0f, 2.0f); // halved again, and now the size follows
    EXPECT_EQ(effect->pixelWidth(), 60);
    EXPECT_EQ(effect->pixelHeight(), 240);
    EXPECT_EQ(textureWidth(), 60u);
}

TEST_F(Scrollers, EveryShowingStartsOpaqueEvenAfterAFadeOut) {
    auto* effect = loadScroller(ScrollerRecord{}, 0, 1000);
    show(*effect, 0);
    EXPECT_EQ(panel(*effect, 10), kBlack);
    player().RaiseSignal(3);
    (void)frame(*effect, 0, 20); // takes the hide signal
    EXPECT_TRUE(colorNear(panel(*effect, 1019), 0xFFFEFEFE, 1)) << "alpha 1, the fade-out's last";
    (void)frame(*effect, 0, 1020);
    ASSERT_FALSE(effect->active());
    show(*effect, 2000);
    EXPECT_EQ(panel(*effect, 2010), kBlack) << "not the fade-out's alpha";
}

TEST_F(Scrollers, AFrameAllocatesNothingAndKeepsItsBuffers) {
    ScrollerRecord record;
    record.text = lines(120);
    auto* effect = loadScroller(record);
    show(*effect, 0);
    (void)frame(*effect, 0, 735 * 100);
    const std::uint8_t* pixels = effect->pixels();
    const std::uint32_t allocations = platform::memStatistics().allocations;
    for (int k = 1; k <= 5; ++k)
        (void)frame(*effect, 0, 735 * (100 + 24 * k));
    EXPECT_EQ(platform::memStatistics().allocations, allocations);
    EXPECT_EQ(effect->pixels(), pixels);
}

TEST_F(Scrollers, GuardsAgainstAZeroScrollSpeedAndAPanelWithoutPixels) {
    ScrollerRecord record;
    record.scrollSpeed = 0;
    auto* moving = loadScroller(record);
    show(*moving, 0);
    EXPECT_GE(frame(*moving, 0, 30).ink().top, 210) << "one pixel per sample frame";

    record.signal = 4;
    auto* flat = loadScroller(record, 0, 0, 0.0f);
    EXPECT_EQ(flat->texture(), nullptr);
    EXPECT_EQ(flat->pixels(), nullptr);
    show(*flat, 100);
    EXPECT_EQ(frame(*flat, 0, 200).ink(0).right, 0);
}

// Font heights at the ends of the 32-bit range: the margins and the text rectangle are computed
// without overflow (a sanitizer build traps any), and the showing runs its course.
TEST_F(Scrollers, FontHeightsAtTheEndsOfTheRangeShowWithoutOverflow) {
    for (const std::int32_t height : {INT32_MIN, INT32_MIN + 1, -2147483000, INT32_MAX}) {
        SCOPED_TRACE(height);
        ScrollerRecord record;
        record.fontHeight = height;
        auto* effect = loadScroller(record);
        show(*effect, 0);
        for (std::int32_t g = 735; g <= 735 * 4; g += 735)
            (void)frame(*effect, 0, g);
        EXPECT_TRUE(effect->active());
    }
}

// A panel of more pixels than a text bitmap may have (here 8192 x 4096) gets no bitmap at all.
TEST_F(Scrollers, APanelBeyondTheTextBitmapLimitGetsNoBitmap) {
    ScrollerRecord record;
    auto* huge =
        load<effects::VerticalScrollerEffect>(4096.0f / 120.0f, 0, 0, record.tail(), 8192.0f / 120.0f);
    EXPECT_EQ(huge->texture(), nullptr);
    EXPECT_EQ(huge->pixels(), nullptr);
}

} // namespace
