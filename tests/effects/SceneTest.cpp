// Layers: which interval decides a draw, lengths, the wait for busy effects, teardown order.

#include "effectsTestSupport.h"

#include <chrono>
#include <thread>

namespace {

using namespace effectstest;

class LayerDrawing : public ::testing::Test {
  protected:
    RecordingEffect* addEffect(int id) {
        auto* effect = new RecordingEffect(fixture.layer, log, id);
        EXPECT_TRUE(fixture.layer->addEffect(effect));
        return effect;
    }
    EffectLog log; // outlives the effects the fixture's layer destroys
    SceneFixture fixture;
};

// Each logged draw holds the effect id, the time elapsed in the interval, the time remaining and
// the global time. At 75, the interval 50 .. 200 gives 25 and 125. At 40, the interval 0 .. 100
// gives 40 and 60. Ends are inclusive, so the interval 0 .. 0 holds time 0.
TEST_F(LayerDrawing, IsDrawnOnlyInsideAnIntervalAndTheFirstOneHoldingTheTimeDecides) {
    addEffect(0);
    fixture.layer->DrawAt(0, 0); // no intervals yet: never drawn
    ASSERT_TRUE(fixture.layer->addInterval(0, 0));
    ASSERT_TRUE(fixture.layer->addInterval(50, 200));
    ASSERT_TRUE(fixture.layer->addInterval(0, 100));
    fixture.layer->DrawAt(0, 1);   // the point interval
    fixture.layer->DrawAt(75, 2);  // the second and third hold it: the second decides
    fixture.layer->DrawAt(40, 3);  // only the third
    fixture.layer->DrawAt(201, 4); // none
    fixture.layer->DrawAt(-1, 5);  // none
    const std::vector<EffectLog::DrawCall> expected = {{0, 0, 0, 1}, {0, 25, 125, 2}, {0, 40, 60, 3}};
    EXPECT_EQ(log.draws, expected);
}

// An end of -5 counts as 0. The scene's length is the largest of its layers' lengths.
TEST(SceneLength, IsTheGreatestIntervalEndWithNegativeEndsCountingZero) {
    SceneFixture fixture;
    EXPECT_EQ(fixture.scene.Length(), 0);
    ASSERT_TRUE(fixture.layer->addInterval(-100, -5));
    EXPECT_EQ(fixture.layer->Length(), 0);
    ASSERT_TRUE(fixture.layer->addInterval(0, 40));
    ASSERT_TRUE(fixture.layer->addInterval(3, 10));
    EXPECT_EQ(fixture.layer->Length(), 40);
    ASSERT_TRUE(fixture.scene.addLayer()->addInterval(20, 90));
    EXPECT_EQ(fixture.scene.Length(), 90);
}

TEST_F(LayerDrawing, ABusyEffectIsDrawnOnlyOnceItIsNoLongerBusy) {
    RecordingEffect* effect = addEffect(0);
    ASSERT_TRUE(fixture.layer->addInterval(0, 100));
    effect->setBusy(true);
    // The draw runs on another thread because it blocks while the effect is busy. After 50 ms, it
    // must still not have drawn.
    std::thread frame([&] { fixture.layer->DrawAt(10, 10); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(effect->drawn.load(), 0) << "drawn while busy";
    effect->setBusy(false);
    // Clearing busy lets the blocked draw finish, so the effect has drawn exactly once by the
    // join.
    frame.join();
    EXPECT_EQ(effect->drawn.load(), 1);
}

// Destroying the scene goes through its layers in order. Within each layer, every effect is
// released and destroyed before the next one starts.
TEST(LayerTeardown, ReleasesThenDestroysEachEffectInOrder) {
    EffectLog log;
    {
        SceneFixture fixture;
        effects::Layer* second = fixture.scene.addLayer();
        ASSERT_TRUE(fixture.layer->addEffect(new RecordingEffect(fixture.layer, log, 0)));
        ASSERT_TRUE(fixture.layer->addEffect(new RecordingEffect(fixture.layer, log, 1)));
        ASSERT_TRUE(second->addEffect(new RecordingEffect(second, log, 2)));
    }
    const std::vector<std::string> expected = {"release 0", "destroy 0", "release 1",
                                               "destroy 1", "release 2", "destroy 2"};
    EXPECT_EQ(log.events, expected);
}

} // namespace
