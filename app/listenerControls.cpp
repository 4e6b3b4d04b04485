/*
 * Turns the keys of the disk's window into listener requests and carries those requests out on the
 * player. listenerRequestForKey maps a virtual key to an action and its argument.
 * ListenerControls::apply then turns playing, stopping and song choice into the player's commands,
 * and turns volume and mute into changes of the engine's master volume. The only state,
 * mutedVolume_, holds the volume from before a mute; every volume set through setVolume clears it,
 * so any chosen volume ends the mute.
 */
#include "app/listenerControls.h"

#include "audio/Player.h"
#include "host/window/win32Types.h"

#include <algorithm>
#include <cmath>

namespace app {

bool listenerRequestForKey(int virtualKey, ListenerRequest& request) {
    using namespace host::window;
    // Digit keys pick songs by zero-based index, so '3' gives 2; '0' is not in this range and not
    // in the switch, so it asks for nothing.
    if (virtualKey >= '1' && virtualKey <= '9') {
        request = {ListenerAction::PlaySong, virtualKey - '1'};
        return true;
    }
    switch (virtualKey) {
    case VK_SPACE:
    case VK_MEDIA_PLAY_PAUSE:
        request = {ListenerAction::PlayPause};
        return true;
    case VK_RIGHT:
    case VK_MEDIA_NEXT_TRACK:
        request = {ListenerAction::Next};
        return true;
    case VK_LEFT:
    case VK_MEDIA_PREV_TRACK:
        request = {ListenerAction::Previous};
        return true;
    case VK_UP:
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_VOLUME_UP:
        request = {ListenerAction::VolumeStep, kVolumeKeyStep};
        return true;
    case VK_DOWN:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
    case VK_VOLUME_DOWN:
        request = {ListenerAction::VolumeStep, -kVolumeKeyStep};
        return true;
    case 'S':
    case VK_MEDIA_STOP:
        request = {ListenerAction::Stop};
        return true;
    case 'M':
    case VK_VOLUME_MUTE:
        request = {ListenerAction::ToggleMute};
        return true;
    default:
        return false;
    }
}

// Clamps to 0..1, so a step past either end stops there; the engine's result is ignored.
void ListenerControls::setVolume(audio::Player& player, float volume) {
    (void)player.engine().setVolume(std::clamp(volume, 0.0f, 1.0f));
    mutedVolume_ = -1.0f; // a volume chosen ends the mute
}

void ListenerControls::apply(audio::Player& player, ListenerAction action, std::int32_t argument,
                             float value) {
    // The current song's channel state, asked only by the requests that depend on it.
    const auto currentState = [&player] {
        // Having no current song, or no song at its index, counts as stopped, so PlayPause then
        // starts playing.
        const std::int32_t current = player.currentSong();
        const audio::Song* song = current >= 0 ? player.songAt(std::uint32_t(current)) : nullptr;
        return song ? player.engine().channelIsActive(song->channel)
                    : std::uint32_t(host::audio::kActiveStopped);
    };
    switch (action) {
    case ListenerAction::PlayPause:
        player.RunCommand(currentState() == host::audio::kActiveStopped ? audio::kCommandPlay
                                                                        : audio::kCommandPauseResume,
                          0);
        break;
    case ListenerAction::Play:
        player.RunCommand(audio::kCommandPlay, 0);
        break;
    case ListenerAction::Pause:
        // The pause command also resumes (PlayPause sends it for either), so it is sent only while
        // playing; a paused or stopped song stays as it is.
        if (currentState() == host::audio::kActivePlaying)
            player.RunCommand(audio::kCommandPauseResume, 0);
        break;
    case ListenerAction::Stop:
        player.RunCommand(audio::kCommandStop, 0);
        break;
    case ListenerAction::Next:
        player.RunCommand(audio::kCommandNext, 0);
        break;
    case ListenerAction::Previous:
        player.RunCommand(audio::kCommandPrevious, 0);
        break;
    case ListenerAction::PlaySong:
        player.RunCommand(audio::kCommandPlaySong, argument);
        break;
    case ListenerAction::VolumeStep: {
        // A step while muted starts from the silence the listener hears, and ends the mute; the
        // volume stays on whole percents, as the keys step by them.
        const float from = muted() ? 0.0f : player.engine().getVolume();
        // Example: volume 0.37 and +5 give round(42)/100 = 0.42, and the rounding also absorbs a
        // float product such as 36.9999. From 0.98, +5 gives 1.03, which setVolume clamps to 1.
        setVolume(player, std::round(from * 100.0f + float(argument)) / 100.0f);
        break;
    }
    case ListenerAction::SetVolume:
        if (std::isfinite(value))
            setVolume(player, value);
        break;
    case ListenerAction::ToggleMute:
        if (muted()) {
            // Restoring through setVolume clears mutedVolume_ and so ends the mute.
            const float restored = mutedVolume_;
            setVolume(player, restored);
        } else {
            // The saved volume is at least 0, so muted() turns true; the engine is silenced
            // directly, not through setVolume, which would clear the saved volume.
            mutedVolume_ = player.engine().getVolume();
            (void)player.engine().setVolume(0.0f);
        }
        break;
    }
}

} // namespace app
