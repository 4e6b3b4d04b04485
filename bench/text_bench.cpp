// Frames of the credits scroller and the song title, off screen.
//
// Scroller: 120 lines of credits moving up an 853 x 480 panel, one frame per iteration (clear, the
// scroller's Draw with its bitmap filled and uploaded, present), for a text clipped to its
// rectangle, one that is not, and, for comparison, the same text drawn afresh every frame.
// Text: the layout and drawing alone, the part a frame drawn afresh pays for.
// "CPU" is the drawing thread's time; the rasteriser's own threads (llvmpipe without a GPU) show
// in the wall time only.

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "effects/VerticalScrollerEffect.h"
#include "effects/textBitmap.h"
#include "offscreenDevice.h"
#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "host/text/gdi.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = host::gfx;
namespace text = host::text;

constexpr int kWidth = 853;
constexpr int kHeight = 480;
constexpr int kLines = 120;
constexpr std::int32_t kSpeed = 735; // sample frames per pixel

std::string credits() {
    std::string lines;
    for (int i = 1; i <= kLines; ++i)
        lines += (i % 4 == 0) ? "\n" : "Credit line " + std::to_string(i) + ": music, graphics and code by someone\n";
    return lines;
}

struct Record {
    std::string bytes;
    void i32(std::int32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((std::uint32_t(value) >> shift) & 0xFF);
    }
    void f32(float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        i32(bits);
    }
    void cString(const std::string& value) { bytes += value + '\0'; }
};

// An off-screen device with the panel's size, and a scene whose disk has that window.
class ScrollerFrame {
  public:
    bool create(text::UINT format) {
        if (!benchsupport::createOffscreenDevice(kWidth, kHeight, direct3d_, device_))
            return false;
        device_->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, gfx::D3DTEXF_LINEAR);
        device_->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, gfx::D3DTEXF_LINEAR);
        device_->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_LINEAR);

        disk_ = std::make_unique<effects::DiskState>();
        disk_->windowHeight = kHeight;
        disk_->aspect = float(kWidth) / float(kHeight);
        scene_ = std::make_unique<effects::Scene>(*disk_, device_);
        effects::Layer* layer = scene_->addLayer();
        cache_ = std::make_unique<effects::TextureCache>(device_);
        scroller_ = new effects::VerticalScrollerEffect(device_, layer);
        if (!layer->addEffect(scroller_))
            return false;

        Record record;
        record.f32(-1.0f);
        record.f32(1.0f);
        record.f32(2.0f);
        record.f32(2.0f);
        record.i32(0); // fade in
        record.i32(0); // fade out
        record.cString(credits());
        record.cString("Arial");
        record.i32(24);
        record.bytes += std::string(4, '\0'); // bold, italic, strike-out, underline
        record.i32(0x00FFFFFF);
        record.i32(std::int32_t(format));
        record.i32(kSpeed);
        record.i32(1); // signal
        vfs::MemoryStream stream;
        if (!stream.openPointer(record.bytes.data(), record.bytes.size()))
            return false;
        effects::RecordReader reader(stream, "musicdisk.cfg");
        vfs::ZipArchive archive;
        scroller_->Load(*cache_, reader, archive);
        stream.close();
        if (reader.failed() || !scroller_->texture())
            return false;
        disk_->player.RaiseSignal(1);
        draw(0); // takes the signal
        return scroller_->active();
    }

    ~ScrollerFrame() {
        scene_.reset(); // the effects go with their scene
        cache_.reset();
        if (device_)
            device_->Release();
        if (direct3d_)
            direct3d_->Release();
    }

    // One frame at sample frame `time` of the showing.
    void draw(std::int32_t time) {
        device_->BeginScene();
        device_->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        scroller_->Draw(0, 1000000, time);
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    effects::VerticalScrollerEffect* scroller_ = nullptr;

  private:
    gfx::Direct3D* direct3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    std::unique_ptr<effects::DiskState> disk_;
    std::unique_ptr<effects::Scene> scene_;
    std::unique_ptr<effects::TextureCache> cache_;
};

void scrollerFrames(benchmark::State& state, text::UINT format) {
    ScrollerFrame frame;
    if (!frame.create(format)) {
        state.SkipWithError("no off-screen device or no scroller bitmap");
        return;
    }
    state.counters["prerendered"] = frame.scroller_->prerendered() ? 1 : 0;
    // The text moves through its whole course: from entering at the bottom to leaving at the top.
    const std::int64_t course = std::int64_t(frame.scroller_->textHeight() + kHeight - 1) * kSpeed;
    std::int64_t time = kSpeed;
    for (auto _ : state) {
        frame.draw(std::int32_t(time));
        time += kSpeed;
        if (time >= course)
            time = kSpeed;
    }
}

void BM_ScrollerFrameNoClip(benchmark::State& state) {
    scrollerFrames(state, text::DT_CENTER | text::DT_WORDBREAK | text::DT_NOCLIP);
}
BENCHMARK(BM_ScrollerFrameNoClip)->Unit(benchmark::kMicrosecond);

void BM_ScrollerFrameClipped(benchmark::State& state) {
    scrollerFrames(state, text::DT_CENTER | text::DT_WORDBREAK);
}
BENCHMARK(BM_ScrollerFrameClipped)->Unit(benchmark::kMicrosecond);

// The layout and drawing of the 120 lines at a place in the middle of their course, into a
// panel-sized bitmap cleared first: what every frame would pay to draw the text afresh.
void BM_ScrollerTextAfresh(benchmark::State& state) {
    const std::string ansi = credits();
    std::u16string wide(ansi.begin(), ansi.end());
    effects::TextCanvas canvas({u"Arial", 24, false, false, false, false});
    std::uint8_t* bits = canvas.selectBitmap(kWidth, kHeight);
    if (!bits) {
        state.SkipWithError("no font or bitmap");
        return;
    }
    const text::UINT format = text::DT_CENTER | text::DT_WORDBREAK | text::DT_NOCLIP | text::DT_NOPREFIX;
    std::int32_t scrolled = 0;
    for (auto _ : state) {
        std::memset(bits, 0, std::size_t(kWidth) * kHeight * 4);
        const std::int32_t top = kHeight - scrolled;
        canvas.draw(wide.c_str(), {24, top, kWidth - 24, top + kHeight}, format, text::RGB(255, 255, 255));
        benchmark::DoNotOptimize(bits[std::size_t(kHeight / 2) * kWidth * 4]);
        scrolled = (scrolled + 1) % (kLines * 27);
    }
}
BENCHMARK(BM_ScrollerTextAfresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
