// The finished demo disk under the X server DISPLAY names, driven as a listener would drive it:
// the window, the display-mode toggle, the buttons of the control bar, the volume slider (heard
// through SDL's "disk" audio driver, which writes the mixed output to a file) and the credits.
// Rectangles are those of demo/disk.yaml, in normalised device units.

#include "appTestSupportX11.h"

#ifdef MD_DEMO_DISK_DIR

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using namespace apptest;

// A rectangle of the drawing area: left x, top y, width, height, in normalised device units.
struct Rect {
    float x, y, width, height;
};

constexpr Rect kTitlePlate{-0.56f, 0.88f, 1.12f, 0.16f};
constexpr Rect kSlider{0.0156f, -0.715f, 0.5f, 0.111f};
constexpr Rect kNextButton{-0.191f, -0.66f, 0.125f, 0.2222f};
constexpr Rect kCreditsButton{0.633f, -0.66f, 0.125f, 0.2222f};
constexpr Rect kExitButton{0.762f, -0.66f, 0.125f, 0.2222f};
constexpr Rect kPauseButton{-0.449f, -0.66f, 0.125f, 0.2222f};
// The scroller's panel, between the title plate and the visualizers (which reach up to y = 0), and
// the pause sign shown over the sun while paused.
constexpr Rect kScroller{-0.44f, 0.68f, 0.88f, 0.66f};
constexpr Rect kPauseSign{-0.09f, 0.36f, 0.18f, 0.32f};
// Where each song's visualizer moves with the music.
constexpr Rect kVisualizers{-0.9f, 0.0f, 1.8f, 0.62f};
// Half a second of the player's sound, in frames at 44.1 kHz.
constexpr std::size_t kHalfSecond = 22050;

// The title plate's song name is drawn white to pale blue; the plate and the intro's sky have no
// pixel this bright in all three channels.
bool isTitleInk(const std::uint8_t* rgb) {
    return rgb[0] > 0xC0 && rgb[1] > 0xC0 && rgb[2] > 0xC0;
}
// The scroller's panel is opaque black; its text is a near-white stroke with black a few pixels
// to either side, which neither the pictures nor the visualizers' wide bars have.
bool isPanelBlack(const std::uint8_t* rgb) {
    return rgb[0] < 0x18 && rgb[1] < 0x18 && rgb[2] < 0x18;
}
bool isBright(const std::uint8_t* rgb) {
    return rgb[0] > 0xA0 && rgb[1] > 0xA0 && rgb[2] > 0xA0;
}

// A temporary folder holding nothing but the demo disk released as one file.
class OneFileDemoFolder : public DiskFolder {
  public:
    OneFileDemoFolder() : DiskFolder("musicdisk-demo") {
        std::filesystem::remove(path(programName()));
        std::filesystem::remove(path("music"));
        std::filesystem::copy_file(MD_DEMO_ONE_FILE, path(programName()));
    }
};

// A screenshot of a rectangle of the root window: 3 bytes (red, green, blue) per pixel.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    [[nodiscard]] bool empty() const { return rgb.empty(); }
    [[nodiscard]] const std::uint8_t* at(int x, int y) const {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
    [[nodiscard]] int count(const std::function<bool(const std::uint8_t*)>& test) const {
        int found = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                found += test(at(x, y)) ? 1 : 0;
        return found;
    }
    // Bright pixels with panel black four pixels to their left and right: text on the panel.
    [[nodiscard]] int textStrokes() const {
        int found = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 4; x + 4 < width; ++x)
                found +=
                    isBright(at(x, y)) && isPanelBlack(at(x - 4, y)) && isPanelBlack(at(x + 4, y)) ? 1 : 0;
        return found;
    }
    // Pixels that differ from those of `other` (of the same size).
    [[nodiscard]] int changedPixels(const Shot& other) const {
        int changed = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                changed += differs(at(x, y), other.at(x, y)) ? 1 : 0;
        return changed;
    }
    // For each column, whether a pixel in it differs from `other`'s.
    [[nodiscard]] std::vector<bool> changedColumns(const Shot& other) const {
        std::vector<bool> changed(std::size_t(width), false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (differs(at(x, y), other.at(x, y)))
                    changed[std::size_t(x)] = true;
        return changed;
    }

  private:
    // Small differences count: nothing on the screen that stands still changes at all from frame
    // to frame.
    static bool differs(const std::uint8_t* a, const std::uint8_t* b) {
        constexpr int kShades = 5;
        return std::abs(a[0] - b[0]) > kShades || std::abs(a[1] - b[1]) > kShades ||
               std::abs(a[2] - b[2]) > kShades;
    }
};

// The player's window on the screen: normalised device positions to root pixels, screenshots.
class DemoWindow {
  public:
    explicit DemoWindow(const WindowGeometry& client) : client_(client) {}

    [[nodiscard]] int rootX(float x) const {
        return client_.x + int(std::lround((x + 1.0f) * 0.5f * float(client_.width)));
    }
    [[nodiscard]] int rootY(float y) const {
        return client_.y + int(std::lround((1.0f - y) * 0.5f * float(client_.height)));
    }
    [[nodiscard]] int centreX(const Rect& r) const { return rootX(r.x + r.width * 0.5f); }
    [[nodiscard]] int centreY(const Rect& r) const { return rootY(r.y - r.height * 0.5f); }

    [[nodiscard]] Shot shoot(const Rect& r) const {
        Shot shot;
        const int left = rootX(r.x), top = rootY(r.y);
        shot.width = rootX(r.x + r.width) - left;
        shot.height = rootY(r.y - r.height) - top;
        shot.rgb = screenRegion(left, top, shot.width, shot.height);
        return shot;
    }

  private:
    WindowGeometry client_;
};

// Whether the title plate shows a song title other than `earlier`'s.
bool showsAnotherTitle(const DemoWindow& screen, const Shot& earlier) {
    const Shot title = screen.shoot(kTitlePlate);
    return !title.empty() && title.count(isTitleInk) > 100 && title.changedPixels(earlier) > 100;
}

// The left button held down at a root pixel until destroyed. Effects poll the button once per
// frame, so a test keeps it down until it has seen the press take effect.
class HeldButton {
  public:
    HeldButton(int x, int y) { shell(move(x, y) + " mousedown 1 2>/dev/null"); }
    ~HeldButton() { shell("xdotool mouseup 1 2>/dev/null"); }
    HeldButton(const HeldButton&) = delete;
    HeldButton& operator=(const HeldButton&) = delete;

    void moveTo(int x, int y) const { shell(move(x, y) + " 2>/dev/null"); }

  private:
    static std::string move(int x, int y) {
        return "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
    }
};

// Whether the slider's knob has gone from the right end of the track (where `before` shows it) to
// near its left end, with the track between unchanged.
bool knobMovedLeft(const Shot& now, const Shot& before) {
    if (now.empty() || now.width != before.width)
        return false;
    const std::vector<bool> changed = now.changedColumns(before);
    const auto anyIn = [&](double from, double to) {
        for (int x = int(from * now.width); x < int(to * now.width); ++x)
            if (changed[std::size_t(x)])
                return true;
        return false;
    };
    return anyIn(0.88, 1.0) && anyIn(0.0, 0.25) && !anyIn(0.35, 0.75);
}

// Loudness (root mean square, in 16-bit sample units) of the last `frames` stereo frames in a
// file of raw 16-bit samples that is still being written; -1 while it holds fewer.
double tailLoudness(const std::string& path, std::size_t frames) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff written = in ? std::streamoff(in.tellg()) / 4 * 4 : 0;
    const std::streamoff wanted = std::streamoff(frames) * 4;
    if (written < wanted)
        return -1.0;
    std::vector<std::int16_t> samples(frames * 2);
    in.seekg(written - wanted);
    if (!in.read(reinterpret_cast<char*>(samples.data()), wanted))
        return -1.0;
    double sum = 0.0;
    for (const std::int16_t sample : samples)
        sum += double(sample) * double(sample);
    return std::sqrt(sum / double(samples.size()));
}

class DemoEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool, xwininfo and ImageMagick";
        // Out of the way of the window: a pointer left over a button would show its hover look.
        shell("xdotool mousemove --sync 0 0 2>/dev/null");
    }

    // Starts the player and waits for its window; false (with the reason recorded) when none shows.
    // By default the demo folder's player in that folder; else `folder`'s player by its path from
    // the working directory `elsewhere`. With `soundFile` the player's sound is written there (SDL's
    // disk audio driver), for tailLoudness; without, it goes nowhere.
    [[nodiscard]] bool start(const std::string& soundFile = {}, const DiskFolder* folder = nullptr,
                             const std::string& elsewhere = {}) {
        std::vector<std::string> environment;
        if (!soundFile.empty())
            environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + soundFile};
        player_ = std::make_unique<PlayerProcess>(folder ? *folder : folder_, true, environment, elsewhere);
        window_ = waitForWindow(player_->pid());
        if (window_ == 0) {
            ADD_FAILURE() << "no window: " << player_->standardError();
            return false;
        }
        client_ = windowGeometry(window_);
        return true;
    }

    // Waits for the main screen, which follows the intro once the first song is six seconds in:
    // its title plate shows the song's name.
    [[nodiscard]] bool waitForMainScreen(Shot& title) const {
        const DemoWindow screen(client_);
        Shot previous;
        return eventually(
            [&] {
                title = screen.shoot(kTitlePlate);
                const bool steady = !title.empty() && title.count(isTitleInk) > 100 && !previous.empty() &&
                                    title.changedPixels(previous) == 0;
                previous = title;
                return steady;
            },
            20);
    }

    // Waits for the main screen, then for how loud the song plays in `soundFile`: how every test of
    // the sound begins.
    [[nodiscard]] ::testing::AssertionResult mainScreenPlays(const std::string& soundFile, Shot& title,
                                                             double& loudness) const {
        if (!waitForMainScreen(title))
            return ::testing::AssertionFailure() << "the main screen with the song title does not show";
        loudness = tailLoudness(soundFile, kHalfSecond);
        if (loudness <= 300.0)
            return ::testing::AssertionFailure() << "the song is not heard in " << soundFile << " (" << loudness << ")";
        return ::testing::AssertionSuccess();
    }

    DemoFolder folder_;
    std::unique_ptr<PlayerProcess> player_;
    unsigned long window_ = 0;
    WindowGeometry client_;
};

TEST_F(DemoEndToEnd, OpensItsTitledWindowAndQuitsWithEscape) {
    ASSERT_TRUE(start());
    EXPECT_EQ(windowName(window_), "Neon Horizon (press alt+enter to toggle fullscreen)");
    EXPECT_EQ(client_.width, 853);
    EXPECT_EQ(client_.height, 480);
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(DemoEndToEnd, ReleasedAsOneFileAndStartedFromAnotherFolderItShowsItsTitleAndPlays) {
    const OneFileDemoFolder alone;
    const DiskFolder elsewhere("nodisk");
    const std::string output = elsewhere.path("output.raw");
    ASSERT_TRUE(start(output, &alone, elsewhere.dir()));
    EXPECT_EQ(windowName(window_), "Neon Horizon (press alt+enter to toggle fullscreen)");
    Shot title;
    double loudness = 0.0;
    EXPECT_TRUE(mainScreenPlays(output, title, loudness));
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(DemoEndToEnd, AltEnterCoversTheDesktopAndRestoresTheWindow) {
    ASSERT_TRUE(start());
    pressKeys(window_, "alt+Return");
    EXPECT_TRUE(eventually([&] {
        const WindowGeometry covering = windowGeometry(window_);
        return covering.x == 0 && covering.y == 0 && covering.width == 1920 && covering.height == 1080;
    })) << "the window does not cover the 1920 x 1080 desktop";
    // A toggle asked for while one is still being carried out is dropped (the request is cleared
    // when the toggle ends), and with the demo's many effects to rebuild a slow machine takes a
    // while: wait until the intro's sky shows in both top corners of the desktop, then a little.
    EXPECT_TRUE(eventually([] { return screenPixel(40, 40) != 0 && screenPixel(1880, 40) != 0; }))
        << "the covering window shows no picture";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pressKeys(window_, "alt+Return");
    EXPECT_TRUE(eventually([&] {
        const WindowGeometry restored = windowGeometry(window_);
        return restored.x == client_.x && restored.y == client_.y && restored.width == 853 &&
               restored.height == 480;
    })) << "the framed window does not come back in its place at 853 x 480";
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

// One run of the player for the buttons: the intro takes six seconds before the bar can be used.
TEST_F(DemoEndToEnd, CreditsShowsTheScrollerNextChangesTheTitleAndExitQuits) {
    ASSERT_TRUE(start());
    const DemoWindow screen(client_);
    Shot firstTitle;
    ASSERT_TRUE(waitForMainScreen(firstTitle)) << "the main screen with the song title does not show";

    // Pause shows the pause sign over the sun; pause again (resume) hides it.
    const Shot sunBefore = screen.shoot(kPauseSign);
    ASSERT_FALSE(sunBefore.empty());
    const auto signShown = [&] {
        const Shot sign = screen.shoot(kPauseSign);
        return !sign.empty() && sign.changedPixels(sunBefore) > sign.width * sign.height / 2;
    };
    {
        const HeldButton pause(screen.centreX(kPauseButton), screen.centreY(kPauseButton));
        EXPECT_TRUE(eventually(signShown)) << "the pause sign does not show";
    }
    {
        const HeldButton resume(screen.centreX(kPauseButton), screen.centreY(kPauseButton));
        EXPECT_TRUE(eventually([&] { return !signShown(); })) << "the pause sign does not go";
    }

    // Credits: the text rises through the scroller's panel.
    EXPECT_LT(screen.shoot(kScroller).textStrokes(), 10);
    { const HeldButton credits(screen.centreX(kCreditsButton), screen.centreY(kCreditsButton)); }
    EXPECT_TRUE(eventually([&] {
        const Shot panel = screen.shoot(kScroller);
        return !panel.empty() && panel.count(isPanelBlack) > panel.width * panel.height / 4 &&
               panel.textStrokes() > 50;
    })) << "the scroller's panel and text do not appear";

    {
        const HeldButton next(screen.centreX(kNextButton), screen.centreY(kNextButton));
        EXPECT_TRUE(eventually([&] { return showsAnotherTitle(screen, firstTitle); }))
            << "the song title does not change after a click on next";
    }

    const HeldButton exit(screen.centreX(kExitButton), screen.centreY(kExitButton));
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(DemoEndToEnd, DraggingTheSliderLeftMovesTheKnobAndLowersTheVolume) {
    const std::string output = folder_.path("output.raw");
    ASSERT_TRUE(start(output));
    const DemoWindow screen(client_);
    Shot title;
    double before = 0.0;
    ASSERT_TRUE(mainScreenPlays(output, title, before));
    const Shot sliderBefore = screen.shoot(kSlider);
    ASSERT_FALSE(sliderBefore.empty());

    // The knob rests at the right end (full volume). It is pressed there and dragged to where its
    // middle stands for a tenth of the volume: the knob is 72 / 64 times half the slider's height
    // wide, and its left edge runs from the slider's left end to a knob width short of its right.
    const float knobWidth = 72.0f / 64.0f * kSlider.height * 0.5f;
    const int y = screen.centreY(kSlider);
    const auto knobMiddleAt = [&](float value) {
        return screen.rootX(kSlider.x + knobWidth * 0.5f + (kSlider.width - knobWidth) * value);
    };
    {
        const HeldButton drag(knobMiddleAt(0.99f), y);
        drag.moveTo(knobMiddleAt(0.5f), y);
        drag.moveTo(knobMiddleAt(0.1f), y);
        EXPECT_TRUE(eventually([&] { return knobMovedLeft(screen.shoot(kSlider), sliderBefore); }))
            << "the knob does not follow the pointer to the left";
    }

    double after = -1.0;
    EXPECT_TRUE(eventually([&] {
        after = tailLoudness(output, kHalfSecond);
        return after >= 0.0 && after < before * 0.3;
    })) << "the output is no quieter: "
        << before << " before the drag, " << after << " after";

    // Released, the knob shows the volume now set.
    EXPECT_TRUE(knobMovedLeft(screen.shoot(kSlider), sliderBefore)) << "the knob springs back";
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(DemoEndToEnd, KeysPauseAndResumeChangeAndPickSongsAndLowerTheVolume) {
    const std::string output = folder_.path("output.raw");
    ASSERT_TRUE(start(output));
    const DemoWindow screen(client_);
    Shot firstTitle;
    double playing = 0.0;
    ASSERT_TRUE(mainScreenPlays(output, firstTitle, playing));

    // Space pauses: the output falls silent and the visualizer, which moves while the song plays,
    // stands still.
    const auto visualizerMoves = [&] {
        const Shot before = screen.shoot(kVisualizers);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return screen.shoot(kVisualizers).changedPixels(before) > 0;
    };
    ASSERT_TRUE(eventually(visualizerMoves)) << "the visualizer stands still while the song plays";
    pressKeys(window_, "space");
    EXPECT_TRUE(eventually([&] { return tailLoudness(output, 4410) < 1.0; })) << "Space does not pause";
    // Its bars may take a few frames to fall; then nothing moves any more.
    EXPECT_TRUE(eventually([&] { return !visualizerMoves(); }) && !visualizerMoves())
        << "the song position goes on while paused";
    pressKeys(window_, "space");
    EXPECT_TRUE(eventually([&] { return tailLoudness(output, 4410) > 300.0; })) << "Space does not resume";

    // Right: the next song, with its title; 1: the first song again.
    pressKeys(window_, "Right");
    EXPECT_TRUE(eventually([&] { return showsAnotherTitle(screen, firstTitle); }))
        << "Right does not change the song title";
    pressKeys(window_, "1");
    EXPECT_TRUE(eventually([&] { return screen.shoot(kTitlePlate).changedPixels(firstTitle) < 20; }))
        << "1 does not bring the first song's title back";

    // Down, sixteen times: a fifth of the volume.
    const double before = tailLoudness(output, kHalfSecond);
    for (int i = 0; i < 16; ++i)
        pressKeys(window_, "Down");
    double after = -1.0;
    EXPECT_TRUE(eventually([&] {
        after = tailLoudness(output, kHalfSecond);
        return after >= 0.0 && after < before * 0.45;
    })) << "the output is no quieter: " << before << " before, " << after << " after";
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

} // namespace

#endif
