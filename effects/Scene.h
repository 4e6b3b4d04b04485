#pragma once
// Scenes and layers: what the frame loop draws. A scene is an ordered list of layers; a layer owns
// effects and the intervals of scene time in which they are shown. The position of a scene in the
// disk's list gives its role: 0 the intro, 1 the main screen, 2 + k the visuals of song k.

#include "platform/OwningPtrArray.h"
#include "platform/memory.h"

#include <cstdint>

namespace host::gfx {
class Device;
}

namespace effects {

class Effect;
class Scene;
struct DiskState;

// Scene time in sample frames; both ends belong to the interval.
struct Interval : platform::HeapObject {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// How a layer disposes of an effect: ReleaseDeviceObjects, then destroy it.
struct EffectDisposal {
    static void dispose(Effect* effect);
};

class Layer : public platform::HeapObject {
  public:
    explicit Layer(Scene& scene);
    // For each effect in order: ReleaseDeviceObjects, then destroy it; then the intervals.
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Appends an interval [start, end]; false when memory runs out.
    bool addInterval(std::int32_t start, std::int32_t end);
    // Takes ownership of the effect and appends it; false (the effect destroyed) when memory
    // runs out.
    bool addEffect(Effect* effect);

    // The greatest end of any interval; 0 when there is none or all ends are negative.
    [[nodiscard]] std::int32_t Length() const;
    // Draws every effect with the first interval (in list order) that holds t: Draw(t - start,
    // end - t, g), waiting for an effect while it is busy. Nothing when no interval holds t.
    void DrawAt(std::int32_t t, std::int32_t g);
    // Rescale(oldAspect, newAspect) on every effect, in order.
    void Rescale(float oldAspect, float newAspect);

    [[nodiscard]] std::uint32_t effectCount() const { return effects_.count(); }
    [[nodiscard]] Effect* effectAt(std::uint32_t index) const;
    [[nodiscard]] std::uint32_t intervalCount() const { return intervals_.count(); }
    [[nodiscard]] const Interval* intervalAt(std::uint32_t index) const;
    [[nodiscard]] Scene& scene() const { return scene_; }
    [[nodiscard]] host::gfx::Device* device() const { return device_; }

  private:
    host::gfx::Device* device_;
    platform::OwningPtrArray<Effect, EffectDisposal> effects_;
    platform::OwningPtrArray<Interval> intervals_;
    Scene& scene_;
};

class Scene : public platform::HeapObject {
  public:
    Scene(DiskState& owner, host::gfx::Device* device);
    ~Scene(); // destroys the layers in order
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new empty layer appended to the scene; null when memory runs out.
    Layer* addLayer();

    // The greatest Length() of its layers; 0 when there is none.
    [[nodiscard]] std::int32_t Length() const;
    void DrawAt(std::int32_t t, std::int32_t g);
    void Rescale(float oldAspect, float newAspect);

    [[nodiscard]] std::uint32_t layerCount() const { return layers_.count(); }
    [[nodiscard]] Layer* layerAt(std::uint32_t index) const;
    [[nodiscard]] DiskState& owner() const { return owner_; }
    [[nodiscard]] host::gfx::Device* device() const { return device_; }

  private:
    host::gfx::Device* device_;
    platform::OwningPtrArray<Layer> layers_;
    DiskState& owner_;
};

} // namespace effects
