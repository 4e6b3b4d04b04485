#include "textTestSupport.h"

using namespace textTest;

namespace {

class DrawTextLayout : public ::testing::Test {
  protected:
    Canvas canvas{400, 200, makeFont(24)};
    int width(const std::u16string& text) { return canvas.measure(text, DT_SINGLELINE).right; }
};

} // namespace

TEST_F(DrawTextLayout, CountsLinesAtEachKindOfLineEnd) {
    struct Case {
        std::u16string text;
        int lines;
    };
    const Case cases[] = {
        {u"a", 1},   {u"a\r\nb", 2}, {u"a\nb", 2},       {u"a\rb", 2}, {u"a\n\rb", 3},
        {u"a\n", 1}, {u"a\n\nb", 3}, {u"a\r\n\r\nb", 3}, {u"\n", 1},   {u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const RECT rect = canvas.measure(c.text, DT_LEFT, {10, 20, 11, 21});
        EXPECT_EQ(rect.bottom, 20 + c.lines * 24);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
    }
}

TEST_F(DrawTextLayout, CalcRectSpansTheWidestLine) {
    const RECT rect = canvas.measure(u"short\nthe longest line\nmid", DT_LEFT, {5, 0, 6, 1});
    EXPECT_EQ(rect.right, 5 + width(u"the longest line"));
    EXPECT_EQ(rect.bottom, 72);
    // A single line ignores line ends but measures the same.
    EXPECT_EQ(canvas.measure(u"ab\r\ncd", DT_SINGLELINE).right, width(u"abcd"));
    EXPECT_EQ(canvas.measure(u"ab\r\ncd", DT_SINGLELINE).bottom, 24);
}

TEST_F(DrawTextLayout, WordBreakBreaksAtTheLastSpaceThatFits) {
    const int fits = width(u"one two three");
    const RECT rect = canvas.measure(u"one two three four", DT_WORDBREAK, {0, 0, fits + 3, 1});
    EXPECT_EQ(rect.bottom, 48);
    EXPECT_EQ(rect.right, fits); // the width shrinks to the widest line
    // Exactly fitting is fitting; the spaces at a break take no room on either line.
    EXPECT_EQ(canvas.measure(u"one two three   four", DT_WORDBREAK, {0, 0, fits, 1}).bottom, 48);
    EXPECT_EQ(canvas.measure(u"one two three   four", DT_WORDBREAK, {0, 0, fits, 1}).right, fits);
    // Short enough: one line.
    EXPECT_EQ(canvas.measure(u"one two", DT_WORDBREAK, {0, 0, 300, 1}).bottom, 24);
}

TEST_F(DrawTextLayout, WordBreakSplitsAWordLongerThanTheLine) {
    const std::u16string word = u"abcdefghijklmnop";
    const int limit = width(u"abcdef") + 1; // room for "abcdef" but not "abcdefg"
    const RECT rect = canvas.measure(u"x " + word, DT_WORDBREAK, {0, 0, limit, 1});
    // "x" / "abcdef" / "ghijkl" / "mnop": the long word moves to its own line, then breaks
    // at the character that passes the edge.
    ASSERT_LT(width(u"ghijkl"), limit);
    ASSERT_GT(width(u"ghijklm"), limit);
    EXPECT_EQ(rect.bottom, 4 * 24);
    EXPECT_LE(rect.right, limit);
    // A rectangle narrower than any character still advances one character a line.
    EXPECT_EQ(canvas.measure(u"abc", DT_WORDBREAK, {0, 0, 0, 1}).bottom, 3 * 24);
}

TEST_F(DrawTextLayout, ExpandedTabsStopEveryEightAverageCharacters) {
    const int stop = canvas.measure(u"\t", DT_SINGLELINE | DT_EXPANDTABS).right;
    EXPECT_GT(stop, 4 * width(u"x"));
    EXPECT_EQ(canvas.measure(u"ab\t", DT_SINGLELINE | DT_EXPANDTABS).right, stop);
    EXPECT_EQ(canvas.measure(u"\t\t", DT_SINGLELINE | DT_EXPANDTABS).right, 2 * stop);
    EXPECT_EQ(canvas.measure(u"ab\tc", DT_SINGLELINE | DT_EXPANDTABS).right, stop + width(u"c"));
    // Without the flag a tab is no stop (this face draws nothing for it).
    EXPECT_EQ(canvas.measure(u"ab\tc", DT_SINGLELINE).right, width(u"abc"));
}

TEST_F(DrawTextLayout, AlignsEachLineWithinTheRect) {
    const std::u16string text = u"Hi";
    const int textWidth = width(text);
    canvas.draw(text, {0, 0, 400, 200}, DT_LEFT);
    const Ink left = canvas.ink();
    canvas.clear();
    canvas.draw(text, {0, 0, 400, 200}, DT_CENTER);
    const int centreShift = canvas.ink().left - left.left;
    EXPECT_LE(std::abs(centreShift - (400 - textWidth - centreShift)), 1);
    canvas.clear();
    canvas.draw(text, {0, 0, 400, 200}, DT_RIGHT);
    EXPECT_EQ(canvas.ink().left - left.left, 400 - textWidth);
    // Each line of a block on its own: the short first line lands where it does alone.
    canvas.clear();
    canvas.draw(u"Hi\nHHHHHH", {0, 0, 400, 200}, DT_RIGHT);
    EXPECT_EQ(canvas.ink(0, 24).left - left.left, 400 - textWidth);
}

TEST_F(DrawTextLayout, PlacesASingleLineVertically) {
    canvas.draw(u"H", {0, 0, 400, 101}, DT_SINGLELINE);
    const int top = canvas.ink().top;
    canvas.clear();
    EXPECT_EQ(canvas.draw(u"H", {0, 0, 400, 101}, DT_SINGLELINE | DT_VCENTER), (101 - 24) / 2 + 24);
    EXPECT_EQ(canvas.ink().top - top, (101 - 24) / 2);
    canvas.clear();
    canvas.draw(u"H", {0, 0, 400, 101}, DT_SINGLELINE | DT_BOTTOM);
    EXPECT_EQ(canvas.ink().top - top, 101 - 24);
}

TEST_F(DrawTextLayout, HonoursMarginsAndReportsWhatWasDrawn) {
    DRAWTEXTPARAMS params;
    params.iLeftMargin = 7;
    params.iRightMargin = 5;
    RECT rect{10, 0, 11, 1};
    const std::u16string text = u"margins";
    EXPECT_EQ(DrawTextExW(canvas.dc, text.c_str(), -1, &rect, DT_CALCRECT, &params), 24);
    EXPECT_EQ(rect.right, 10 + 7 + width(text) + 5);
    EXPECT_EQ(params.uiLengthDrawn, text.size());
    params.cbSize = 4;
    EXPECT_EQ(DrawTextExW(canvas.dc, text.c_str(), -1, &rect, DT_CALCRECT, &params), 0);
}
