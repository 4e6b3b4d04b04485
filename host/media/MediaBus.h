#pragma once
// host/media: MediaBus
//
// PLATFORM:     stands in for the system's media controls: the desktop's own player controls (a
//               panel's media applet, the lock screen, a command-line controller) show what plays
//               and send play, pause, stop, next, previous, volume, raise and quit.
// BUILT ON:     Linux (MediaBusLinux.cpp): the media player interface of the desktop (MPRIS 2)
//               on the D-Bus session bus, through sd-bus from libsystemd (libsystemd-dev).
//               Windows (MediaBusWindows.cpp): nothing is served. Windows has media controls of
//               its own, which this module does not answer.
// THREADS:      start() and stop() on the owner's thread. The bus is served on a thread of its
//               own, which alone touches the bus connection: it answers calls from the state last
//               published, and hands requests to the handler on that thread. publish() may be
//               called from any thread, once a frame if need be: it copies a small struct under a
//               mutex and never allocates. The bus thread looks at the state at least every
//               kPollMicroseconds and signals what changed.
// LIMITATIONS:  no bus, or the name already taken: nothing is served and nothing is said (the
//               player plays as it would without). The tracks and the names are fixed once
//               started.
// LEAVES OUT:   the track list, playlists, seeking, rates other than 1, loop and shuffle modes,
//               opening URIs, album art.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host::media {

enum class PlaybackStatus : std::uint8_t { Stopped, Playing, Paused };

// A track as the controls show it; the texts are UTF-8.
struct Track {
    std::string title;
    std::string url;                      // an absolute "file://" URL; empty when none is known
    std::int64_t lengthMicroseconds = -1; // -1: not known
};

// What the player is: fixed while the bus is served.
struct PlayerDescription {
    std::string identity;     // the player's name for people (UTF-8)
    std::string desktopEntry; // the desktop entry's name without ".desktop"
    std::string album;        // the album of every track (UTF-8)
    std::vector<Track> tracks;
};

// What the player does now: published by the player, read by the bus thread.
struct PlayerState {
    std::int32_t track = -1; // index into the tracks; -1: none
    PlaybackStatus status = PlaybackStatus::Stopped;
    double volume = 1.0; // 0 to 1
    std::int64_t positionMicroseconds = 0;
};

// What the controls ask for. `value` of the handler is the volume for SetVolume, else 0.
enum class Request : std::uint8_t { Raise, Quit, Play, Pause, PlayPause, Stop, Next, Previous, SetVolume };
using RequestHandler = std::function<void(Request request, double value)>;

// The name of a track's object on the bus: "/org/musicdisk/song/<index>".
[[nodiscard]] std::string trackObjectPath(std::int32_t index);

class MediaBus {
  public:
    // How often the bus thread looks at the published state and at a stop request, at least.
    static constexpr std::uint64_t kPollMicroseconds = 50000;

    MediaBus();
    ~MediaBus(); // stop()
    MediaBus(const MediaBus&) = delete;
    MediaBus& operator=(const MediaBus&) = delete;

    // Starts the bus thread, which connects to the session bus, takes the name
    // "org.mpris.MediaPlayer2.<application>.instance<process id>" and serves `description` until
    // stop(). False when this system has no such bus or it was started already. A bus that cannot
    // be reached, or a name taken, ends the thread quietly: serving() stays false.
    bool start(const std::string& application, PlayerDescription description, RequestHandler handler);
    // Asks the bus thread to end and joins it; the name is given up. Idempotent.
    void stop();

    // True while the bus thread owns its name: state worth publishing is seen.
    [[nodiscard]] bool serving() const;
    // Replaces the state the bus reports (any thread; no allocation).
    void publish(const PlayerState& state);
    // The state last published (any thread).
    [[nodiscard]] PlayerState published() const;

  private:
    struct Service;                    // the platform's: the thread and what it owns
    std::unique_ptr<Service> service_; // the owner's thread only
    std::atomic<bool> serving_{false}; // set and cleared by the bus thread

    mutable std::mutex stateMutex_;
    PlayerState state_; // under stateMutex_
};

} // namespace host::media
