// The texture cache: images loaded once per name, looked up by name and position, released with it.

#include "effectsTestSupport.h"

#include "effects/TextureCache.h"
#include "host/gfx/gfxTestSupport.h"

namespace {

using namespace effectstest;
using namespace host::gfx;

// Reports the width of mip level 0; a failed query is recorded as a test failure, but the width is
// still returned.
UINT widthOf(Texture* texture) {
    D3DSURFACE_DESC description;
    EXPECT_EQ(texture->GetLevelDesc(0, &description), D3D_OK);
    return description.Width;
}

// The 16 × 16 off-screen device and an archive of two solid images of different widths (4 and 8),
// so positions can be told apart by width, plus one entry that is not an image and one that is
// empty.
class TextureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(target.create(16, 16)); }
    gfxtest::OffscreenDevice target;
    TestArchive files{{{"images/Red.png", solidPng(4, 2, 0xFFFF0000)},
                       {"blue.png", solidPng(8, 2, 0xFF0000FF)},
                       {"notes.png", {'t', 'e', 'x', 't'}},
                       {"empty.png", {}}}};
};

TEST_F(TextureCacheTest, LoadsANameListedTwiceInAnyCaseOnceAndFindsItByPosition) {
    effects::TextureCache cache(target.device);
    // An empty cache answers -1 with null, yet once filled, -1 gives position 0.
    EXPECT_EQ(cache.TextureAt(-1), nullptr) << "an empty cache has none";
    EXPECT_EQ(cache.LoadTexture("images/Red.png", files.archive), D3D_OK);
    // The name differs only in case, so the call succeeds without loading again, which keeps the
    // count at 2.
    EXPECT_EQ(cache.LoadTexture("IMAGES/red.PNG", files.archive), D3D_OK);
    EXPECT_EQ(cache.LoadTexture("blue.png", files.archive), D3D_OK);
    ASSERT_EQ(cache.count(), 2u);
    EXPECT_EQ(widthOf(cache.TextureAt(0)), 4u);
    EXPECT_EQ(widthOf(cache.TextureAt(1)), 8u) << "the duplicate took no position";
    EXPECT_EQ(cache.TextureAt(-1), cache.TextureAt(0));
    EXPECT_EQ(cache.TextureAt(2), nullptr);
    EXPECT_EQ(cache.FindTexture("BLUE.PNG"), cache.TextureAt(1));
    // Lookup needs the whole name; a prefix finds nothing.
    EXPECT_EQ(cache.FindTexture("blue.pn"), nullptr);
}

TEST_F(TextureCacheTest, AMissingEntryAndDataThatIsNoImageFailDifferentlyAndTakeNoPosition) {
    effects::TextureCache cache(target.device);
    // A missing entry has its own code, distinct from the failure for undecodable bytes.
    EXPECT_EQ(cache.LoadTexture("missing.png", files.archive), effects::kTextureEntryMissing);
    const HRESULT notAnImage = cache.LoadTexture("notes.png", files.archive);
    EXPECT_TRUE(FAILED(notAnImage));
    EXPECT_NE(notAnImage, effects::kTextureEntryMissing);
    EXPECT_TRUE(FAILED(cache.LoadTexture("empty.png", files.archive)));
    EXPECT_EQ(cache.FindTexture("notes.png"), nullptr);
    ASSERT_EQ(cache.LoadTexture("blue.png", files.archive), D3D_OK);
    EXPECT_EQ(widthOf(cache.TextureAt(0)), 8u) << "the failed names moved nothing";
}

TEST_F(TextureCacheTest, ReleasesItsTexturesWhenDestroyed) {
    Texture* texture = nullptr;
    {
        effects::TextureCache cache(target.device);
        ASSERT_EQ(cache.LoadTexture("blue.png", files.archive), D3D_OK);
        texture = cache.TextureAt(0);
        // The count of 2 means the cache holds one reference; the Release after the scope
        // returning 0 shows the destructor gave it up.
        EXPECT_EQ(texture->AddRef(), 2u) << "the cache holds the only other reference";
    }
    EXPECT_EQ(texture->Release(), 0u);
}

} // namespace
