// Which scenes a frame draws, at which scene time: the intro timed by the song until the song
// passes the intro's length, then the main screen timed by the clock and the current song's scene
// timed by the song. Drawn on an off-screen device with effects that record their calls.

#include "app/DiskApp.h"
#include "effects/Effect.h"
#include "effects/Scene.h"
#include "host/gfx/Device.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using effects::Effect;
using effects::Layer;
using effects::Scene;

constexpr std::int32_t kSecond = 44100;

// Remembers its last Draw and how it was rescaled.
class RecordingEffect final : public Effect {
  public:
    using Effect::Effect;
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override {
        ++draws;
        lastElapsed = elapsed;
        lastRemaining = remaining;
        lastGlobal = globalTime;
    }
    void Rebuild() override { ++rebuilds; }
    void ReleaseDeviceObjects() override {}
    [[nodiscard]] std::int32_t GetTypeCode() const override { return -1; }

    int draws = 0;
    int rebuilds = 0;
    std::int32_t lastElapsed = -1;
    std::int32_t lastRemaining = -1;
    std::int32_t lastGlobal = -1;
};

std::atomic<std::int64_t> fakeMilliseconds{0};
std::int64_t fakeClock() {
    return fakeMilliseconds.load();
}

class SceneTiming : public ::testing::Test {
  protected:
    void SetUp() override {
        app.setClock(fakeClock);
        fakeMilliseconds = 1000000;
        ASSERT_TRUE(app.CreateOffscreenDevice({64, 36})) << app.loadError();
    }

    // A scene appended to the disk with one layer per interval list, each holding one recorder.
    Scene* addScene() {
        auto* scene = new Scene(app, app.device.get());
        EXPECT_GE(app.scenes.add(scene), 0);
        return scene;
    }
    RecordingEffect* addLayer(Scene* scene, std::initializer_list<std::pair<std::int32_t, std::int32_t>> intervals) {
        Layer* layer = scene->addLayer();
        for (const auto& [start, end] : intervals)
            EXPECT_TRUE(layer->addInterval(start, end));
        auto* effect = new RecordingEffect(app.device.get(), layer);
        EXPECT_TRUE(layer->addEffect(effect));
        return effect;
    }
    void addSongs(int count) {
        for (int i = 0; i < count; ++i)
            app.player.AddSong("absent.mod", "Absent", 0, false); // channel 0: commands still move
    }

    app::DiskApp app{nullptr};
};

TEST_F(SceneTiming, TheIntroLastsUpToAndIncludingItsLength) {
    Scene* intro = addScene();
    RecordingEffect* introEffect = addLayer(intro, {{0, 10 * kSecond}});
    addScene(); // the main screen, empty
    RecordingEffect* songEffect = addLayer(addScene(), {{0, 60 * kSecond}});
    addSongs(1);

    app.DrawScenes(-5); // a negative position draws the intro at 0
    EXPECT_EQ(introEffect->lastElapsed, 0);
    EXPECT_EQ(introEffect->lastGlobal, -5);
    app.DrawScenes(10 * kSecond);
    EXPECT_EQ(app.timeline().sceneState(), app::kIntroPhase);
    EXPECT_EQ(introEffect->lastElapsed, 10 * kSecond);
    EXPECT_EQ(introEffect->lastRemaining, 0);
    EXPECT_EQ(songEffect->draws, 0);

    app.DrawScenes(10 * kSecond + 1);
    EXPECT_EQ(app.timeline().sceneState(), app::kMainPhase);
    EXPECT_EQ(introEffect->draws, 2) << "the intro is not drawn once the main phase began";
    EXPECT_EQ(songEffect->draws, 1);
    EXPECT_EQ(songEffect->lastElapsed, 1);

    app.DrawScenes(0); // the phase never returns to the intro
    EXPECT_EQ(introEffect->draws, 2);
}

TEST_F(SceneTiming, TenAndAHalfSecondsIntoSongZeroWithATenSecondIntro) {
    addLayer(addScene(), {{0, 10 * kSecond}});
    RecordingEffect* mainEffect = addLayer(addScene(), {{0, kSecond}});
    RecordingEffect* songEffect = addLayer(addScene(), {{0, 60 * kSecond}});
    addSongs(1);

    app.DrawScenes(10 * kSecond + kSecond / 2);
    EXPECT_EQ(songEffect->lastElapsed, kSecond / 2);
    EXPECT_EQ(songEffect->lastRemaining, 60 * kSecond - kSecond / 2);
    EXPECT_EQ(songEffect->lastGlobal, 10 * kSecond + kSecond / 2);
    EXPECT_EQ(mainEffect->lastElapsed, 0); // the intro ended at this frame's clock reading

    // The main screen follows the clock, wrapped by its one-second length.
    fakeMilliseconds += 2750;
    app.DrawScenes(10 * kSecond + kSecond);
    EXPECT_EQ(mainEffect->lastGlobal, 2750 * kSecond / 1000);
    EXPECT_EQ(mainEffect->lastElapsed, (2750 * kSecond / 1000) % kSecond);
}

// A disk left running for days: 2^31 frames of the main screen's clock pass after 13.5 hours.
// Scene time keeps wrapping by the scene's length; the global time wraps round in 32 bits.
TEST_F(SceneTiming, TheMainScreenKeepsMovingPastThirteenAndAHalfHours) {
    addLayer(addScene(), {{0, 0}});
    constexpr std::int32_t kLength = 7 * kSecond;
    RecordingEffect* mainEffect = addLayer(addScene(), {{0, kLength}});
    addSongs(1);
    app.DrawScenes(1); // the intro ends at this clock reading
    ASSERT_EQ(app.timeline().sceneState(), app::kMainPhase);
    const std::int64_t introEnd = fakeMilliseconds.load();

    struct Step {
        std::int64_t milliseconds; // since the intro ended
        std::int64_t frames;       // the same on the 44100 Hz clock
    };
    const Step steps[] = {
        {48'600'000, 2'143'260'000LL},  // below 2^31 frames: the values of a short run
        {48'695'000, 2'147'449'500LL},  // just below 2^31
        {48'700'000, 2'147'670'000LL},  // just past it
        {100'000'000, 4'410'000'000LL}, // past 2^32
    };
    for (const Step& step : steps) {
        fakeMilliseconds = introEnd + step.milliseconds;
        app.DrawScenes(2);
        EXPECT_EQ(mainEffect->lastElapsed, std::int32_t(step.frames % kLength)) << step.milliseconds << " ms";
        EXPECT_EQ(mainEffect->lastGlobal, std::int32_t(std::uint32_t(std::uint64_t(step.frames))))
            << step.milliseconds << " ms";
        EXPECT_EQ(mainEffect->lastRemaining, kLength - std::int32_t(step.frames % kLength))
            << step.milliseconds << " ms";
    }
}

TEST_F(SceneTiming, LaterSongsAreTimedFromTheirOwnStartAndWrapByTheirScene) {
    addLayer(addScene(), {{0, 0}}); // an intro of length 0
    addScene();
    addLayer(addScene(), {{0, 60 * kSecond}});
    RecordingEffect* secondSong = addLayer(addScene(), {{0, 4 * kSecond}});
    addSongs(2);
    app.player.RunCommand(audio::kCommandNext, 0);
    ASSERT_EQ(app.player.currentSong(), 1);

    app.DrawScenes(9 * kSecond);
    EXPECT_EQ(secondSong->lastElapsed, kSecond);
    EXPECT_EQ(secondSong->lastGlobal, 9 * kSecond);
}

TEST_F(SceneTiming, ASongWithoutAVisualSceneShowsOnlyTheMainScreen) {
    addLayer(addScene(), {});
    RecordingEffect* mainEffect = addLayer(addScene(), {{0, kSecond}});
    RecordingEffect* firstSong = addLayer(addScene(), {{0, kSecond}});
    addSongs(2);
    app.player.RunCommand(audio::kCommandPlaySong, 1);

    app.DrawScenes(kSecond);
    EXPECT_EQ(mainEffect->draws, 1);
    EXPECT_EQ(firstSong->draws, 0);
}

TEST_F(SceneTiming, ASceneOfLengthZeroIsNotWrappedAndNegativeTimesClampToZero) {
    addLayer(addScene(), {{-5, -1}}); // length 0: every position is past the intro
    RecordingEffect* mainEffect = addLayer(addScene(), {{0, 0}}); // drawn only at t = 0
    RecordingEffect* songEffect = addLayer(addScene(), {{-100, 100}});
    addSongs(1);

    app.DrawScenes(1);
    EXPECT_EQ(app.timeline().sceneState(), app::kMainPhase);
    EXPECT_EQ(mainEffect->draws, 1);
    EXPECT_EQ(songEffect->lastElapsed, 101); // t = 1 % 100
    fakeMilliseconds += 1000;
    app.DrawScenes(250);
    EXPECT_EQ(mainEffect->draws, 1) << "scene time 44100 lies outside [0, 0]";
    EXPECT_EQ(songEffect->lastElapsed, 150); // 250 % 100 = 50, minus the start -100
}

TEST_F(SceneTiming, AnAspectChangeRescalesEveryEffectOnce) {
    RecordingEffect* introEffect = addLayer(addScene(), {{0, 1}});
    RecordingEffect* mainEffect = addLayer(addScene(), {{0, 1}});
    const int rebuildsBefore = introEffect->rebuilds;

    ASSERT_FLOAT_EQ(app.previousAspect(), 1.778f); // the effects were laid out for 1.778
    app.aspect = 1.333f;
    app.ApplyAspectChange();
    EXPECT_EQ(introEffect->rebuilds, rebuildsBefore + 1);
    EXPECT_EQ(mainEffect->rebuilds, rebuildsBefore + 1);
    EXPECT_FLOAT_EQ(introEffect->height(), 2.0f / (1.778f / 1.333f));
    EXPECT_FLOAT_EQ(app.previousAspect(), 1.333f);

    app.ApplyAspectChange(); // unchanged aspect: nothing to do
    EXPECT_EQ(introEffect->rebuilds, rebuildsBefore + 1);
}

} // namespace
