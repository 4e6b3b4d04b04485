/*
 * Ties each typed effect record to its numeric type code. A compile-time check keeps every typed
 * alternative of EffectRecord at the variant index equal to its kTypeCode, so typeCodeOf can read
 * the code from the index. Raw records carry their own code instead.
 */
#include "content/DiskDescription.h"

#include <type_traits>

namespace content {

namespace {

template <typename Record, std::size_t index> constexpr bool standsAtItsTypeCode() {
    return std::is_same_v<std::variant_alternative_t<index, EffectRecord>, Record> &&
           Record::kTypeCode == std::int32_t(index);
}

static_assert(standsAtItsTypeCode<ImageEffectRecord, 0>() && standsAtItsTypeCode<ButtonEffectRecord, 1>() &&
              standsAtItsTypeCode<BouncingEQVisualizerRecord, 2>() &&
              standsAtItsTypeCode<AnimationEffectRecord, 3>() &&
              standsAtItsTypeCode<SongNameEffectRecord, 4>() &&
              standsAtItsTypeCode<SliderBarEffectRecord, 5>() &&
              standsAtItsTypeCode<VerticalScrollerEffectRecord, 6>() &&
              standsAtItsTypeCode<VerticalEQBarsVisualizerRecord, 7>() &&
              standsAtItsTypeCode<PlasmaVisualizerRecord, 8>() &&
              standsAtItsTypeCode<BeatFlowerVisualizerRecord, 9>() &&
              standsAtItsTypeCode<ToggledImageEffectRecord, 10>());

} // namespace

std::int32_t typeCodeOf(const EffectRecord& effect) {
    if (const auto* raw = std::get_if<RawEffectRecord>(&effect))
        return raw->typeCode;
    // This relies on the static_assert above; a reordered variant would fail to compile rather
    // than write wrong codes. For example, a SliderBarEffectRecord sits at index 5 and is written
    // with code 5.
    return std::int32_t(effect.index());
}

} // namespace content
