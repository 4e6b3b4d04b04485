#include "effects/Visualizer.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/contentLimits.h"
#include "host/gfx/Device.h"
#include "host/gfx/VertexBuffer.h"
#include "platform/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace effects {

namespace {

using host::audio::kFftBins;

// A bin end far past the last bin: ends beyond it change nothing (those bins are silent) and
// keep the arithmetic of absurd scales or counts within range.
constexpr std::int64_t kFarBin = std::int64_t(1) << 40;

// floor(value + 0.5) as a bin end; -1 for a value that is not a number, so that the
// at-least-one-bin rule takes over.
std::int64_t roundedBin(float value) {
    const double rounded = std::floor(double(value) + 0.5);
    if (!(rounded >= -1.0))
        return -1;
    return rounded >= double(kFarBin) ? kFarBin : std::int64_t(rounded);
}

// The sum of bins [from, to); bins past the last one are silent.
float binSum(const float* spectrum, std::int64_t from, std::int64_t to) {
    float sum = 0.0f;
    for (std::int64_t bin = from; bin < to && bin < std::int64_t(kFftBins); ++bin)
        sum += spectrum[bin];
    return sum;
}

// A zero-filled array of `count` elements (tag 0x30) starting with the first `keep` of `old`;
// null for no elements or when the allocator cannot give it.
template <typename T> T* newArray(std::int64_t count, const T* old, std::int64_t keep) {
    const std::uint64_t bytes = std::uint64_t(count) * sizeof(T);
    if (count <= 0 || bytes > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto* array = static_cast<T*>(
        platform::memAlloc(std::uint32_t(bytes), platform::kTagString | platform::kTagZeroFill));
    if (array && old && keep > 0)
        std::memcpy(array, old, std::size_t(std::min(keep, count)) * sizeof(T));
    return array;
}

} // namespace

ColourVertex* allocateMesh(std::uint64_t vertices) {
    const std::uint64_t bytes = vertices * sizeof(ColourVertex);
    if (vertices == 0 || vertices > std::numeric_limits<std::uint32_t>::max() / sizeof(ColourVertex))
        return nullptr;
    return static_cast<ColourVertex*>(platform::memAlloc(std::uint32_t(bytes), platform::kTagRaw));
}

Visualizer::Visualizer(host::gfx::Device* device, Layer* layer, std::int32_t bandCount, std::int32_t barCount)
    : Effect(device, layer), bandCount_(bandCount), barCount_(barCount) {}

Visualizer::~Visualizer() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    Visualizer::ReleaseDeviceObjects();
}

void Visualizer::ReleaseDeviceObjects() {
    if (vertexBuffer_) {
        vertexBuffer_.reset();
        vertexBufferBytes_ = 0;
    }
}

void Visualizer::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    // A count beyond its limit would size arrays of gigabytes: the record is refused, and the
    // effect analyses nothing of that kind.
    const std::uint64_t bandsAt = reader.offset();
    bandCount_ = reader.readInt32("bandCount");
    if (bandCount_ > kMaxBandCount) {
        reader.failAt(bandsAt, "bandCount %d is more than the %d beat bands a visualizer can have",
                      bandCount_, kMaxBandCount);
        bandCount_ = 0;
    }
    const std::uint64_t barsAt = reader.offset();
    barCount_ = reader.readInt32("barCount");
    if (barCount_ > kMaxBarCount) {
        reader.failAt(barsAt, "barCount %d is more than the %d bars a visualizer can have", barCount_,
                      kMaxBarCount);
        barCount_ = 0;
    }
    scale_ = reader.readFloat("scale");
    linear_ = reader.readFlag("linear") ? 1 : 0;
    ceiling_ = reader.readFloat("ceiling");
}

void Visualizer::ResizeAnalysis() {
    barCount_ = barCount_ > kMaxBarCount ? 0 : std::max(barCount_, 0);
    bandCount_ = bandCount_ > kMaxBandCount ? 0 : std::max(bandCount_, 0);
    if (barCount_ != barCapacity_) {
        bars_.reset(newArray<float>(barCount_, bars_.get(), barCapacity_));
        if (!bars_)
            barCount_ = 0;
        barCapacity_ = barCount_;
    }
    if (bandCount_ != bandCapacity_) {
        beats_.reset();
        history_.reset();
        // The history first: it is the larger, and most likely to be refused.
        history_.reset(newArray<float>(std::int64_t(bandCount_) * kHistoryLength, nullptr, 0));
        beats_.reset(history_ ? newArray<std::uint8_t>(bandCount_, nullptr, 0) : nullptr);
        if (!beats_ || !history_) {
            beats_.reset();
            history_.reset();
            bandCount_ = 0;
        }
        bandCapacity_ = bandCount_;
    }
    clearBeats();
}

void Visualizer::clearBeats() {
    if (bandCapacity_ > 0) {
        std::memset(beats_.get(), 0, std::size_t(bandCapacity_));
        std::memset(history_.get(), 0, std::size_t(bandCapacity_) * kHistoryLength * sizeof(float));
    }
}

void Visualizer::Analyze() {
    audio::Player& player = disk().player;
    const std::int32_t current = player.currentSong();
    const audio::Song* song = current >= 0 ? player.songAt(std::uint32_t(current)) : nullptr;
    if (!song)
        return; // no channel: the last results stay
    if (current != lastSongIndex_) {
        lastPosition_ = 0;
        clearBeats();
        lastSongIndex_ = current;
    }

    const std::int32_t position = player.CurrentSongFrames();
    const std::int64_t passed = std::int64_t(position) - lastPosition_;
    sinceLast_ = passed < 0 ? 0 : std::int32_t(std::min<std::int64_t>(passed, INT32_MAX));
    const bool stopped = player.stopped();
    // While stopped every call analyses; a position that went back (a seek, a restart) at once.
    if (position >= lastPosition_ && sinceLast_ < kAnalysisInterval && !stopped)
        return;
    lastPosition_ = position;
    // A failed fetch leaves zeros: silence.
    (void)player.engine().channelGetData(song->channel, spectrum_, host::audio::kDataFft512);
    computeBars(stopped);
    computeBeats();
}

void Visualizer::computeBars(bool stopped) {
    const float base = 256.0f * scale_;
    const std::int64_t linearWidth = barCount_ > 0 ? roundedBin(base / float(barCount_)) : 0;
    std::int64_t next = 0;  // the next bin
    std::int64_t first = 0; // the first bin of the bar
    // The arrays match the counts once ResizeAnalysis has run; until then only what they hold.
    const std::int32_t count = std::min(barCount_, barCapacity_);
    for (std::int32_t i = 0; i < count; ++i) {
        bars_[i] = 0.0f;
        if (stopped)
            continue;
        std::int64_t end =
            linear_ ? next + linearWidth : roundedBin(std::pow(base, float(i) / float(barCount_)));
        if (end <= next)
            end = next + 1;
        float value = binSum(spectrum_, next, end) / float(end - first);
        next = end;
        if (value > ceiling_)
            value = ceiling_;
        bars_[i] = value / ceiling_;
        first = end;
    }
}

void Visualizer::computeBeats() {
    std::int64_t next = 0;
    std::int64_t first = 0;
    const std::int32_t count = std::min(bandCount_, bandCapacity_);
    for (std::int32_t band = 0; band < count; ++band) {
        std::int64_t end = roundedBin(std::pow(256.0f, float(band) / float(bandCount_)));
        if (end <= next)
            end = next + 1;
        const float energy = binSum(spectrum_, next, end) / float(end - first);
        next = end;
        first = end;

        float* history = history_.get() + std::size_t(band) * kHistoryLength;
        float sum = 0.0f;
        for (std::int32_t j = 0; j < kHistoryLength; ++j)
            sum += history[j];
        const float average = sum / float(kHistoryLength);
        beats_[band] = 3.0f * average < energy ? 1 : 0;
        // The oldest energy leaves, this one becomes the newest.
        std::memmove(history, history + 1, (kHistoryLength - 1) * sizeof(float));
        history[kHistoryLength - 1] = energy;
    }
}

bool Visualizer::animationStep(std::int32_t globalTime, std::int32_t& lastStep, std::int32_t& dt) const {
    // The difference is taken as the 32-bit times wrap, so a main screen running past 2^31 frames
    // (13.5 hours) keeps moving across the wrap; any other step back (a new song, a seek) starts
    // the count again from 0. For times that do not wrap this is the plain difference.
    std::int32_t passed = std::int32_t(std::uint32_t(globalTime) - std::uint32_t(lastStep));
    if (passed < 0) {
        lastStep = 0;
        passed = globalTime;
    }
    if (passed <= kAnalysisInterval)
        return false;
    audio::Player& player = disk().player;
    const std::int32_t current = player.currentSong();
    const audio::Song* song = current >= 0 ? player.songAt(std::uint32_t(current)) : nullptr;
    if (!song || player.engine().channelIsActive(song->channel) == host::audio::kActivePaused)
        return false;
    lastStep = globalTime;
    dt = std::int32_t(passed);
    return true;
}

void Visualizer::resizeBarMesh(platform::BlockPtr<ColourVertex>& mesh, platform::BlockPtr<float>& peaks,
                               std::int32_t& meshBars, std::uint32_t barVertices) {
    // A count beyond the limit makes no bars, as ResizeAnalysis does.
    std::int32_t bars = barCount_ > kMaxBarCount ? 0 : std::max(barCount_, 0);
    if (bars != meshBars || !mesh) {
        mesh.reset();
        peaks.reset();
        mesh.reset(allocateMesh(std::uint64_t(bars) * barVertices));
        peaks.reset(newArray<float>(bars, nullptr, 0));
        if (!mesh || !peaks) {
            mesh.reset();
            peaks.reset();
            bars = 0;
        }
        meshBars = bars;
    }
    if (meshBars > 0)
        std::memset(peaks.get(), 0, std::size_t(meshBars) * sizeof(float));
    createVertexBuffer(std::uint64_t(meshBars) * barVertices * sizeof(ColourVertex));
}

bool Visualizer::createVertexBuffer(std::uint64_t bytes) {
    using namespace host::gfx;
    ReleaseDeviceObjects();
    if (!device_ || bytes == 0 || bytes > std::numeric_limits<UINT>::max())
        return false;
    if (FAILED(device_->CreateVertexBuffer(UINT(bytes), D3DUSAGE_WRITEONLY, kColourFvf, D3DPOOL_MANAGED,
                                           vertexBuffer_.put())))
        return false;
    vertexBufferBytes_ = std::uint32_t(bytes);
    return true;
}

void Visualizer::drawMesh(const ColourVertex* mesh, std::uint32_t vertexCount) const {
    using namespace host::gfx;
    const std::uint64_t bytes = std::uint64_t(vertexCount) * sizeof(ColourVertex);
    if (!vertexBuffer_ || !device_ || !mesh || vertexCount < 3 || bytes > vertexBufferBytes_)
        return;
    void* data = nullptr;
    if (FAILED(vertexBuffer_->Lock(0, vertexBufferBytes_, &data, 0)) || !data)
        return;
    std::memcpy(data, mesh, std::size_t(bytes));
    vertexBuffer_->Unlock();

    // No texture: colour and opacity come from the vertices alone (the other effects leave stage 0
    // reading the texture).
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device_->SetTexture(0, nullptr);
    device_->SetStreamSource(0, vertexBuffer_.get(), 0, sizeof(ColourVertex));
    device_->SetFVF(kColourFvf);
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount / 3);
}

} // namespace effects
