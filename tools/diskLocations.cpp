/*
 * Turns a DiskPlace into location text for messages, and builds RecordLocations from the byte
 * offsets at which a configuration entry's records were read. locate chooses the list by the
 * place's kind. When a record has no known location it falls back outward: an interval or effect
 * takes its layer's location, then its scene's, then the whole description's. locationsFromOffsets
 * copies the nesting of RecordOffsets one for one, so an index into either structure names the
 * same record.
 */
#include "tools/diskLocations.h"

#include "content/ConfigurationWriter.h"

namespace tools {

namespace {

// A negative or too-large index gives null instead of failing, so a place past the end of a list
// cut short still resolves to an enclosing record.
template <typename Items> const typename Items::value_type* itemAt(const Items& items, int index) {
    return index >= 0 && std::size_t(index) < items.size() ? &items[std::size_t(index)] : nullptr;
}

// The first of the candidates that is known.
std::string firstKnown(std::initializer_list<const std::string*> candidates, const std::string& fallback) {
    // An empty string counts as unknown: {null, "", "disk.yaml:3:5"} gives "disk.yaml:3:5", and
    // all unknown gives the fallback.
    for (const std::string* candidate : candidates)
        if (candidate && !candidate->empty())
            return *candidate;
    return fallback;
}

} // namespace

std::string RecordLocations::locate(const content::DiskPlace& place) const {
    using Kind = content::DiskPlace::Kind;
    switch (place.kind) {
    case Kind::Disk:
        return disk;
    case Kind::Song:
        return firstKnown({itemAt(songs, place.index)}, disk);
    case Kind::Texture:
        return firstKnown({itemAt(textures, place.index)}, disk);
    case Kind::Scene:
    case Kind::Layer:
    case Kind::Interval:
    case Kind::Effect:
        break;
    }
    // Scene and Layer places reach here with item left null, so their own location is used. An
    // effect at index 5 of a layer with only 2 effects falls back to the layer's location.
    const Scene* scene = itemAt(scenes, place.scene);
    const Layer* layer = scene ? itemAt(scene->layers, place.layer) : nullptr;
    const std::string* item = nullptr;
    if (layer && place.kind == Kind::Interval)
        item = itemAt(layer->intervals, place.index);
    if (layer && place.kind == Kind::Effect)
        item = itemAt(layer->effects, place.index);
    return firstKnown({item, layer ? &layer->at : nullptr, scene ? &scene->at : nullptr}, disk);
}

std::string byteLocation(const std::string& source, std::uint64_t offset) {
    // With source "disk.mdp" and offset 181 this gives "disk.mdp, " followed by the entry name and
    // " byte 181".
    return source + ", " + content::kConfigurationEntryName + " byte " + std::to_string(offset);
}

RecordLocations locationsFromOffsets(const content::RecordOffsets& offsets, const std::string& source) {
    RecordLocations locations;
    locations.disk = source;
    for (const std::uint64_t offset : offsets.songs)
        locations.songs.push_back(byteLocation(source, offset));
    for (const std::uint64_t offset : offsets.textures)
        locations.textures.push_back(byteLocation(source, offset));
    for (const content::RecordOffsets::Scene& scene : offsets.scenes) {
        RecordLocations::Scene& to = locations.scenes.emplace_back();
        to.at = byteLocation(source, scene.at);
        for (const content::RecordOffsets::Layer& layer : scene.layers) {
            RecordLocations::Layer& toLayer = to.layers.emplace_back();
            toLayer.at = byteLocation(source, layer.at);
            for (const std::uint64_t offset : layer.intervals)
                toLayer.intervals.push_back(byteLocation(source, offset));
            for (const std::uint64_t offset : layer.effects)
                toLayer.effects.push_back(byteLocation(source, offset));
        }
    }
    return locations;
}

} // namespace tools
