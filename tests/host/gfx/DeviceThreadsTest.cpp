// Device creation results and the context's hand-over between the loading and the render thread.

#include "gfxTestSupport.h"

#include "host/gfx/d3dx.h"

#include <future>
#include <thread>

namespace {

using namespace gfxtest;

TEST(Direct3DCreation, RefusesWhatItCannotCreateAndReportsWhatItChose) {
    // A version newer than the headers' D3D_SDK_VERSION yields no object at all, so nothing needs
    // releasing on this path.
    EXPECT_EQ(direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
    Direct3D* direct3d = direct3DCreateOffscreen();
    ASSERT_NE(direct3d, nullptr);
    // The pointer is seeded with a non-null value so that the null checks after each refused call
    // prove CreateDevice clears its output on failure instead of leaving it as it was.
    Device* device = reinterpret_cast<Device*>(direct3d); // must come back null
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0x44, &parameters, &device),
              D3DERR_INVALIDCALL); // no size and no window to take one from
    EXPECT_EQ(device, nullptr);
    parameters.BackBufferWidth = 32;
    parameters.BackBufferHeight = 16;
    // Only the hardware device type is offered: the reference type is refused as not available
    // rather than as an invalid call.
    EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, nullptr, 0x44, &parameters, &device),
              D3DERR_NOTAVAILABLE);
    // There is only the default adapter, so adapter 1 is an invalid call.
    EXPECT_EQ(direct3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0x44, &parameters, &device),
              D3DERR_INVALIDCALL);
    // A 24-bit back buffer format is refused as not available, the same answer the texture test
    // gets for this format.
    parameters.BackBufferFormat = D3DFMT_R8G8B8;
    EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0x44, &parameters, &device),
              D3DERR_NOTAVAILABLE);
    // D3DFMT_UNKNOWN leaves the choice to the device; on success the chosen format and back buffer
    // count are written back into `parameters`, which the next checks read.
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0x44, &parameters, &device),
              D3D_OK);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(device->backBufferWidth(), 32u);
    EXPECT_EQ(device->backBufferHeight(), 16u);
    EXPECT_FALSE(device->onScreen());
    EXPECT_GE(device->maxAnisotropy(), 1);
    // Each Release returning 0 shows the test held the only references; the device is released
    // before the object that created it.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
}

TEST(Direct3DCreation, OffscreenDeviceHasTheAskedSizeAndDepthBufferOnlyWhenAsked) {
    Direct3D* direct3d = direct3DCreateOffscreen();
    ASSERT_NE(direct3d, nullptr);
    Device* device = reinterpret_cast<Device*>(direct3d); // must come back null
    // A zero width is refused before anything is made, and the seeded output pointer is cleared.
    EXPECT_EQ(createOffscreenDevice(*direct3d, 0, 16, false, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);

    ASSERT_EQ(createOffscreenDevice(*direct3d, 40, 24, false, &device), D3D_OK);
    EXPECT_EQ(device->backBufferWidth(), 40u);
    EXPECT_EQ(device->backBufferHeight(), 24u);
    EXPECT_FALSE(device->onScreen());
    // The last argument asks for no depth buffer, so clearing depth is an invalid call while
    // clearing the target alone would not be.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL) << "no depth buffer";
    EXPECT_EQ(device->Release(), 0u);

    ASSERT_EQ(createOffscreenDevice(*direct3d, 8, 8, true, &device), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1, 0),
              D3D_OK)
        << "a depth-stencil buffer";
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
}

// The application's pattern: the main thread loads with the context current and lets it go; the
// render thread takes it for its whole life and gives it back; the teardown takes it again.
TEST(DeviceThreads, ContextMovesFromTheLoadingThreadToTheRenderThreadAndBack) {
    OffscreenDevice target;
    // Creating the offscreen target leaves its context current on this thread, so the loading
    // below needs no makeCurrent.
    ASSERT_TRUE(target.create(16, 16));
    Device& device = *target.device;
    target.applyApplicationStates();
    VertexBuffer* quad = nullptr;
    // 96 bytes hold the four 24-byte textured vertices of one quad, the stride the texture test
    // passes to SetStreamSource.
    ASSERT_EQ(device.CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexturedFvf, D3DPOOL_MANAGED, &quad),
              D3D_OK);
    Texture* texture = nullptr;
    ASSERT_EQ(device.CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    fillTexture(*texture, [](int, int) { return 0xFF123456u; });
    Texture* unused = nullptr;
    // Made while the context is current and released only later, from this thread, while the
    // render thread holds the context.
    ASSERT_EQ(device.CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &unused), D3D_OK);
    // After this no thread holds the context, so calls that draw are refused here, as the Clear
    // below shows.
    device.releaseCurrent();
    EXPECT_FALSE(device.isCurrent());
    EXPECT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_INVALIDCALL); // no context here

    // The two promises fix the order: `rendering` tells this thread the context is taken, and
    // `mainTried` holds the render thread until every refused call below has run, so those calls
    // always meet a held context.
    std::promise<void> rendering;
    std::promise<void> mainTried;
    std::uint32_t drawn = 0;
    std::thread renderThread([&] {
        const bool current = device.makeCurrent();
        EXPECT_TRUE(current);
        rendering.set_value();
        mainTried.get_future().wait();
        // A failed makeCurrent still signals and waits first, so the main thread never blocks
        // forever; only the drawing is skipped.
        if (!current)
            return;
        setTextureStages(device, true);
        EXPECT_EQ(device.BeginScene(), D3D_OK);
        EXPECT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
        drawQuad(device, *quad, texture, -1, 1, 1, -1, 0xFFFFFFFF);
        EXPECT_EQ(device.EndScene(), D3D_OK);
        EXPECT_EQ(device.Present(), D3D_OK);
        std::vector<std::uint32_t> pixels(16 * 16);
        EXPECT_EQ(device.readBackBuffer(pixels.data(), pixels.size()), D3D_OK);
        // Samples the centre pixel of the 16×16 frame, row 8 column 8, which lies inside the
        // full-frame quad and should carry the single texel filled above.
        drawn = pixels[8 * 16 + 8];
        // Handing the context back is what lets the teardown take it again on the main thread.
        device.releaseCurrent();
    });
    rendering.get_future().wait();
    // While the render thread holds the context, this thread cannot take it or draw, but can
    // still set states and release objects (their names are deleted on the render thread).
    EXPECT_FALSE(device.makeCurrent());
    EXPECT_EQ(device.Present(), D3DERR_INVALIDCALL);
    Texture* refused = nullptr;
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused),
              D3DERR_INVALIDCALL);
    // Setting state needs no context and succeeds even while another thread holds it.
    EXPECT_EQ(device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
    EXPECT_EQ(unused->Release(), 0u);
    mainTried.set_value();
    renderThread.join();
    // `drawn` is read only after join, which orders the render thread's write before this read.
    EXPECT_EQ(drawn, 0xFF123456u);

    // The teardown takes the context again.
    ASSERT_TRUE(device.makeCurrent());
    texture->Release();
    quad->Release();
}

// After the main thread lets its context go, a second thread with no context can create
// system-memory textures and managed vertex buffers, but not a managed texture, which is sampled.
TEST(DeviceThreads, StagingTexturesAndVertexBuffersNeedNoContextButSampledTexturesDo) {
    OffscreenDevice target;
    ASSERT_TRUE(target.create(8, 8));
    Device& device = *target.device;
    device.releaseCurrent();
    std::thread other([&] {
        Texture* texture = nullptr;
        EXPECT_EQ(
            device.CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture),
            D3D_OK);
        if (texture)
            texture->Release();
        EXPECT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3DERR_INVALIDCALL);
        VertexBuffer* buffer = nullptr;
        EXPECT_EQ(device.CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexturedFvf, D3DPOOL_MANAGED, &buffer),
                  D3D_OK);
        if (buffer)
            buffer->Release();
    });
    other.join();
    // The context comes back to this thread before `target` goes out of scope, following the
    // teardown pattern of the test above.
    ASSERT_TRUE(device.makeCurrent());
}

// One thread has at most one of the two devices current: making either current clears the other's
// isCurrent, and each clear lands in its own device's frame.
TEST(DeviceThreads, TwoDevicesOnOneThreadTakeTurns) {
    OffscreenDevice first;
    ASSERT_TRUE(first.create(4, 4));
    OffscreenDevice second; // creating it takes the thread from the first
    ASSERT_TRUE(second.create(4, 4));
    EXPECT_FALSE(first.device->isCurrent());
    EXPECT_TRUE(second.device->isCurrent());
    // Making the first device current again is what lets its Clear succeed; until then it would be
    // refused like any call without a context.
    ASSERT_TRUE(first.device->makeCurrent());
    EXPECT_FALSE(second.device->isCurrent());
    EXPECT_EQ(first.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    EXPECT_EQ(first.frame()[0], 0xFFFF0000u);
    ASSERT_TRUE(second.device->makeCurrent());
    EXPECT_EQ(second.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    EXPECT_EQ(second.frame()[0], 0xFF00FF00u);
}

} // namespace
