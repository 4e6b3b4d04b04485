#pragma once
// What a listener asks for without the mouse: the keys of the disk's window, the keyboard's media
// keys and the desktop's media controls. Each becomes an InputKind::Listener event; the render
// thread carries it out on its next frame through the player's own commands, as a button's click
// is carried out, so nothing a disk's content does changes.

#include <cstdint>

namespace audio {
class Player;
}

namespace app {

enum class ListenerAction : std::int32_t {
    PlayPause, // pause when playing, resume when paused, play when stopped
    Play,      // resume or play; nothing while playing
    Pause,     // pause while playing
    Stop,
    Next, // the player's own next and previous, with their wrap-around
    Previous,
    PlaySong,   // argument: index into the song list; nothing beyond it
    VolumeStep, // argument: percent to add to the master volume, kept within 0..100
    SetVolume,  // value: the master volume, kept within 0..1
    ToggleMute, // silence, then the volume from before
};

// The step of the volume keys, in percent.
inline constexpr std::int32_t kVolumeKeyStep = 5;

struct ListenerRequest {
    ListenerAction action = ListenerAction::PlayPause;
    std::int32_t argument = 0;
};

// The request a key of the disk's window makes (a virtual key code, Alt not held); false for a
// key that asks for nothing.
[[nodiscard]] bool listenerRequestForKey(int virtualKey, ListenerRequest& request);

// Carries requests out on the render thread, which alone owns it: the player's commands for
// playing, songs and stopping; the master volume for the volume and mute.
class ListenerControls {
  public:
    void apply(audio::Player& player, ListenerAction action, std::int32_t argument, float value);
    // True while muted by ToggleMute (and not changed since).
    [[nodiscard]] bool muted() const { return mutedVolume_ >= 0.0f; }

  private:
    void setVolume(audio::Player& player, float volume);

    float mutedVolume_ = -1.0f; // the volume before the mute; negative while not muted
};

} // namespace app
