// Windows: nothing is served. Windows has media controls of its own (the system's transport
// controls, fed through the Windows Runtime), which this module does not answer; the player's keys
// and the keyboard's media keys still work through the window.

#include "host/media/MediaBus.h"

namespace host::media {

struct MediaBus::Service {};

MediaBus::MediaBus() = default;
MediaBus::~MediaBus() = default;

bool MediaBus::start(const std::string&, PlayerDescription, RequestHandler) {
    return false;
}

void MediaBus::stop() {}

} // namespace host::media
