// What every platform shares: the published state and the tracks' object names.

#include "host/media/MediaBus.h"

namespace host::media {

std::string trackObjectPath(std::int32_t index) {
    return "/org/musicdisk/song/" + std::to_string(index);
}

bool MediaBus::serving() const {
    return serving_.load(std::memory_order_relaxed);
}

void MediaBus::publish(const PlayerState& state) {
    const std::lock_guard lock(stateMutex_);
    state_ = state;
}

PlayerState MediaBus::published() const {
    const std::lock_guard lock(stateMutex_);
    return state_;
}

} // namespace host::media
