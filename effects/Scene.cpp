#include "effects/Scene.h"

#include "effects/Effect.h"

#include <thread>

namespace effects {

namespace {

// a − b with the wrap-around of 32-bit frame arithmetic, without signed overflow.
std::int32_t framesBetween(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layer

Layer::Layer(Scene& scene) : device_(scene.device()), effects_(32), intervals_(32), scene_(scene) {}

Layer::~Layer() {
    device_ = nullptr;
    for (std::uint32_t i = 0; i < effects_.count(); ++i) {
        Effect* effect = effects_.get<Effect>(i);
        effect->ReleaseDeviceObjects();
        delete effect;
    }
    effects_.clear();
    for (std::uint32_t i = 0; i < intervals_.count(); ++i)
        delete intervals_.get<Interval>(i);
    intervals_.clear();
}

bool Layer::addInterval(std::int32_t start, std::int32_t end) {
    Interval* interval = new Interval;
    if (!interval)
        return false;
    interval->start = start;
    interval->end = end;
    if (intervals_.add(interval) < 0) {
        delete interval;
        return false;
    }
    return true;
}

bool Layer::addEffect(Effect* effect) {
    if (!effect)
        return false;
    if (effects_.add(effect) < 0) {
        effect->ReleaseDeviceObjects();
        delete effect;
        return false;
    }
    return true;
}

std::int32_t Layer::Length() const {
    std::int32_t length = 0;
    for (std::uint32_t i = 0; i < intervals_.count(); ++i) {
        const std::int32_t end = intervals_.get<Interval>(i)->end;
        if (end > length)
            length = end;
    }
    return length;
}

void Layer::DrawAt(std::int32_t t, std::int32_t g) {
    const Interval* shown = nullptr;
    for (std::uint32_t i = 0; i < intervals_.count(); ++i) {
        const Interval* interval = intervals_.get<Interval>(i);
        if (interval->start <= t && t <= interval->end) {
            shown = interval;
            break;
        }
    }
    if (!shown)
        return;
    const std::int32_t elapsed = framesBetween(t, shown->start);
    const std::int32_t remaining = framesBetween(shown->end, t);
    for (std::uint32_t i = 0; i < effects_.count(); ++i) {
        Effect* effect = effects_.get<Effect>(i);
        // A rebuild outside Draw (a display-mode change) is short: let it finish.
        while (effect->isBusy())
            std::this_thread::yield();
        effect->Draw(elapsed, remaining, g);
    }
}

void Layer::Rescale(float oldAspect, float newAspect) {
    for (std::uint32_t i = 0; i < effects_.count(); ++i)
        effects_.get<Effect>(i)->Rescale(oldAspect, newAspect);
}

Effect* Layer::effectAt(std::uint32_t index) const {
    return index < effects_.count() ? effects_.get<Effect>(index) : nullptr;
}

const Interval* Layer::intervalAt(std::uint32_t index) const {
    return index < intervals_.count() ? intervals_.get<Interval>(index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene(DiskState& owner, host::gfx::Device* device) : device_(device), layers_(32), owner_(owner) {}

Scene::~Scene() {
    device_ = nullptr;
    for (std::uint32_t i = 0; i < layers_.count(); ++i)
        delete layers_.get<Layer>(i);
    layers_.clear();
}

Layer* Scene::addLayer() {
    Layer* layer = new Layer(*this);
    if (!layer)
        return nullptr;
    if (layers_.add(layer) < 0) {
        delete layer;
        return nullptr;
    }
    return layer;
}

std::int32_t Scene::Length() const {
    std::int32_t length = 0;
    for (std::uint32_t i = 0; i < layers_.count(); ++i) {
        const std::int32_t layerLength = layers_.get<Layer>(i)->Length();
        if (layerLength > length)
            length = layerLength;
    }
    return length;
}

void Scene::DrawAt(std::int32_t t, std::int32_t g) {
    for (std::uint32_t i = 0; i < layers_.count(); ++i)
        layers_.get<Layer>(i)->DrawAt(t, g);
}

void Scene::Rescale(float oldAspect, float newAspect) {
    for (std::uint32_t i = 0; i < layers_.count(); ++i)
        layers_.get<Layer>(i)->Rescale(oldAspect, newAspect);
}

Layer* Scene::layerAt(std::uint32_t index) const {
    return index < layers_.count() ? layers_.get<Layer>(index) : nullptr;
}

} // namespace effects
