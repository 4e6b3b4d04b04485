/*
 * Checks how CreateFontW requests resolve to installed faces and how they render: Arial maps to
 * Liberation Sans, a positive height is the cell and a negative one the em, weight and italic pick
 * faces, a missing bold face is emboldened, repeated drawing reuses rendered glyphs, and
 * concurrent drawing gives identical images. The last test calls host::text::lookUpFace directly
 * to tell a named or metric-compatible match from a fallback face.
 */
#include "host/text/fontLookup.h"
#include "textTestSupport.h"

#include <string>
#include <thread>
#include <vector>

using namespace textTest;

TEST(Fonts, ArialResolvesToAMetricCompatibleFaceWithThePositiveHeightAsCell) {
    HFONT font = makeFont(24);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(fontFamilyName(font), "Liberation Sans");
    EXPECT_NE(std::string(fontFilePath(font)).find("LiberationSans-Regular"), std::string::npos);
    Canvas canvas(64, 64, font);
    // A positive height of 24 is the whole cell, so one line measures 24.
    EXPECT_EQ(canvas.lineHeight(), 24);
}

TEST(Fonts, NegativeHeightIsTheEmSize) {
    // Liberation Sans: Windows ascent 1854 and descent 434 of 2048 units: at 20 pixels per em the
    // cell is round(18.1) + round(4.2) = 22.
    Canvas canvas(64, 64, makeFont(-20));
    EXPECT_EQ(canvas.lineHeight(), 22);
}

TEST(Fonts, WeightAndItalicPickTheMatchingFaces) {
    HFONT bold = makeFont(24, FW_BOLD);
    HFONT italic = makeFont(24, FW_NORMAL, u"Arial", false, false, true);
    EXPECT_NE(std::string(fontFilePath(bold)).find("LiberationSans-Bold"), std::string::npos);
    EXPECT_NE(std::string(fontFilePath(italic)).find("LiberationSans-Italic"), std::string::npos);
    EXPECT_TRUE(DeleteObject(bold));
    EXPECT_TRUE(DeleteObject(italic));
}

TEST(Fonts, BoldWithoutABoldFaceIsEmboldened) {
    const char16_t* family = u"DejaVu Math TeX Gyre"; // a family with a regular face only
    HFONT regularFont = makeFont(-30, FW_NORMAL, family);
    HFONT boldFont = makeFont(-30, FW_BOLD, family);
    // When regular and bold resolve to different files the machine has a real bold face, and
    // emboldening cannot be tested.
    if (std::string(fontFilePath(regularFont)) != fontFilePath(boldFont)) {
        DeleteObject(regularFont);
        DeleteObject(boldFont);
        GTEST_SKIP() << "this machine has a bold face for " << fontFamilyName(boldFont);
    }
    // Adds up the green channel over the whole canvas as a measure of how much ink the text
    // leaves.
    auto inkSum = [](HFONT font) {
        Canvas canvas(200, 60, font);
        canvas.draw(u"Illl", {0, 0, 200, 60}, DT_LEFT);
        long sum = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                sum += canvas.pixel(x, y)[1];
        return sum;
    };
    // Bold must leave over 10% more ink: a regular sum of 10,000 needs a bold sum above 11,000.
    EXPECT_GT(inkSum(boldFont), inkSum(regularFont) * 11 / 10);
}

TEST(Fonts, SecondDrawingOfTheSameTextRendersNoGlyphs) {
    const std::u16string text = u"Credits: the quick brown fox";
    auto drawOnce = [&] {
        // A new font object on each call, so a render-free second call cannot come from reusing
        // the HFONT itself.
        Canvas canvas(400, 40, makeFont(-27)); // a size no other test uses
        canvas.draw(text, {0, 0, 400, 40}, DT_CENTER);
        return canvas.ink();
    };
    const std::uint64_t before = glyphRenderCount();
    const Ink first = drawOnce();
    const std::uint64_t afterFirst = glyphRenderCount();
    const Ink second = drawOnce();
    EXPECT_GT(afterFirst, before);
    // The second drawing renders no glyph at all, yet its ink spans the same columns as the first.
    EXPECT_EQ(glyphRenderCount(), afterFirst);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST(Fonts, ThreadsDrawingAtOnceGetTheSameImage) {
    const std::u16string text = u"Parallel ÄÖÜ 0123456789";
    auto render = [&] {
        // Each render builds its own Canvas and font, so only state shared behind them is
        // exercised across threads.
        Canvas canvas(320, 40, makeFont(-23, FW_BOLD));
        canvas.draw(text, {0, 0, 320, 40}, DT_LEFT);
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(canvas.bits),
                                         static_cast<std::uint8_t*>(canvas.bits) + 320 * 40 * 4);
    };
    std::vector<std::vector<std::uint8_t>> images(4);
    std::vector<std::thread> threads;
    for (auto& image : images)
        threads.emplace_back([&] {
            // Twenty renders per thread keep the threads overlapping; each image keeps the last
            // result.
            for (int i = 0; i < 20; ++i)
                image = render();
        });
    for (auto& thread : threads)
        thread.join();
    // The reference is drawn afterwards on the main thread alone.
    const auto reference = render();
    for (const auto& image : images)
        EXPECT_EQ(image, reference);
}

TEST(FontLookup, TellsNamedFacesAndMetricTwinsFromOtherFaces) {
    const host::text::FaceLookup arial = host::text::lookUpFace("Arial");
    EXPECT_EQ(arial.match, host::text::FaceMatch::Named) << "a metric-compatible stand-in counts";
    EXPECT_EQ(arial.family, "Liberation Sans");
    const host::text::FaceLookup twin = host::text::lookUpFace("Liberation Sans");
    EXPECT_EQ(twin.match, host::text::FaceMatch::Named);

    const host::text::FaceLookup missing = host::text::lookUpFace("No Such Face Anywhere");
    EXPECT_EQ(missing.match, host::text::FaceMatch::Other);
    // An unknown name still resolves to some family, but reported as Other.
    EXPECT_FALSE(missing.family.empty()) << "some face still draws the text";
    EXPECT_STRNE(host::text::fontLookupName(), "");
}
