/*
 * Keeps the disk's timeline as scenes of layers, each layer holding effects and time intervals.
 * Scene::DrawAt passes song time t and global time g to its layers in the order they were added. A
 * layer draws only while t lies in one of its intervals, and gives each effect the frames elapsed
 * and remaining for its fade. Length is the latest interval end over all layers, and Rescale
 * forwards an aspect change to every effect.
 */
#include "effects/Scene.h"

#include "effects/Effect.h"

#include <thread>

namespace effects {

namespace {

// a − b with the wrap-around of 32-bit frame arithmetic, without signed overflow.
std::int32_t framesBetween(std::int32_t a, std::int32_t b) {
    // Example: a = 10 and b = -5 give 15; the subtraction runs in unsigned arithmetic, so a result
    // that does not fit wraps instead of overflowing.
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layer

Layer::Layer(Scene& scene) : device_(scene.device()), effects_(32), intervals_(32), scene_(scene) {}

void EffectDisposal::dispose(Effect* effect) {
    // Called through the virtual call first, while the whole derived object still exists.
    effect->ReleaseDeviceObjects();
    delete effect;
}

Layer::~Layer() {
    device_ = nullptr;
    // The effects before the intervals, unlike the members' reverse order.
    effects_.clear();
    intervals_.clear();
}

bool Layer::addInterval(std::int32_t start, std::int32_t end) {
    Interval* interval = new Interval;
    if (!interval)
        return false;
    interval->start = start;
    interval->end = end;
    return intervals_.add(interval) >= 0;
}

bool Layer::addEffect(Effect* effect) {
    if (!effect)
        return false;
    return effects_.add(effect) >= 0;
}

// Only ends count; a layer without intervals has length 0.
std::int32_t Layer::Length() const {
    std::int32_t length = 0;
    for (std::uint32_t i = 0; i < intervals_.count(); ++i) {
        const std::int32_t end = intervals_.get(i)->end;
        if (end > length)
            length = end;
    }
    return length;
}

void Layer::DrawAt(std::int32_t t, std::int32_t g) {
    const Interval* shown = nullptr;
    for (std::uint32_t i = 0; i < intervals_.count(); ++i) {
        const Interval* interval = intervals_.get(i);
        // Both ends are included, and the first matching interval in insertion order is chosen
        // when intervals overlap.
        if (interval->start <= t && t <= interval->end) {
            shown = interval;
            break;
        }
    }
    if (!shown)
        return;
    // Example: interval 1000 .. 5000 at t 1200 gives elapsed 200 and remaining 3800.
    const std::int32_t elapsed = framesBetween(t, shown->start);
    const std::int32_t remaining = framesBetween(shown->end, t);
    for (std::uint32_t i = 0; i < effects_.count(); ++i) {
        Effect* effect = effects_.get(i);
        // A rebuild outside Draw (a display-mode change) is short: let it finish.
        while (effect->isBusy())
            std::this_thread::yield();
        effect->Draw(elapsed, remaining, g);
    }
}

void Layer::Rescale(float oldAspect, float newAspect) {
    for (std::uint32_t i = 0; i < effects_.count(); ++i)
        effects_.get(i)->Rescale(oldAspect, newAspect);
}

Effect* Layer::effectAt(std::uint32_t index) const {
    // An index past the end gives null instead of failing.
    return index < effects_.count() ? effects_.get(index) : nullptr;
}

const Interval* Layer::intervalAt(std::uint32_t index) const {
    return index < intervals_.count() ? intervals_.get(index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene(DiskState& owner, host::gfx::Device* device) : device_(device), layers_(32), owner_(owner) {}

Scene::~Scene() {
    device_ = nullptr;
    layers_.clear();
}

Layer* Scene::addLayer() {
    Layer* layer = new Layer(*this);
    if (!layer)
        return nullptr;
    return layers_.add(layer) >= 0 ? layer : nullptr;
}

std::int32_t Scene::Length() const {
    std::int32_t length = 0;
    for (std::uint32_t i = 0; i < layers_.count(); ++i) {
        const std::int32_t layerLength = layers_.get(i)->Length();
        if (layerLength > length)
            length = layerLength;
    }
    return length;
}

void Scene::DrawAt(std::int32_t t, std::int32_t g) {
    for (std::uint32_t i = 0; i < layers_.count(); ++i)
        layers_.get(i)->DrawAt(t, g);
}

void Scene::Rescale(float oldAspect, float newAspect) {
    for (std::uint32_t i = 0; i < layers_.count(); ++i)
        layers_.get(i)->Rescale(oldAspect, newAspect);
}

Layer* Scene::layerAt(std::uint32_t index) const {
    return index < layers_.count() ? layers_.get(index) : nullptr;
}

} // namespace effects
