#pragma once
// The disk's song list and the player that runs it: songs loaded as audio channels in content
// order, the player commands that buttons and sliders issue, the song position the frame loop
// and the visualizers read, auto-advance when a song ends, and the numbered one-shot signals
// through which one effect tells another to show or hide.
//
// Threads: songs are added and freed on the main thread while no frame is drawn; commands,
// position queries, auto-advance and signals run on the render thread. The state both threads
// may look at (current song, stopped, command busy) is atomic.

#include "audio/SignalSet.h"
#include "host/audio/Engine.h"
#include "platform/PtrArray.h"
#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

// Codes of RunCommand.
enum PlayerCommand : std::int32_t {
    kCommandPlay = 0,
    kCommandPauseResume = 1,
    kCommandStop = 2,
    kCommandPrevious = 3,
    kCommandNext = 4,
    kCommandPlaySong = 5,    // argument: index into the song list
    kCommandSetVolume = 6,   // argument: percent
    kCommandRaiseSignal = 7, // argument: signal number
    kCommandExit = 8,
};

struct Song : platform::HeapObject {
    char* path = nullptr;  // "<music folder>\<file name>", owned (tag 0x30)
    char* title = nullptr; // display title, owned (tag 0x30)
    std::int32_t moduleFlags = 0;
    bool isStream = false;
    host::audio::Handle channel = 0; // 0: the file did not load
    bool inArchive = false;          // loaded from the disk archive's entry "music/<file name>"
};

// A song's bytes inside the disk archive, for a song whose file the music folder lacks: `length`
// bytes at `offset` of the file `path` (an entry stored as it is), or the entry's bytes inflated.
struct ArchivedSongBytes {
    const char* path = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::vector<std::uint8_t> inflated; // used when not empty
};

// A channel for a song's archived bytes, as Player loads a song from its file: a stream or a
// module, with the prescan flag added to `flags`. 0 when it does not load.
[[nodiscard]] host::audio::Handle loadArchivedSong(host::audio::Engine& engine, ArchivedSongBytes bytes,
                                                   bool isStream, std::uint32_t flags);

// The folder songs are loaded from when loading names none: "music" in the working directory, as
// the player finds it beside its archive.
inline constexpr const char* kDefaultMusicFolder = "music";

// The most songs a disk may list. Disks hold tens; each song loads its file, so a list of the same
// big module named again and again would otherwise cost its size once per entry.
inline constexpr std::int32_t kMaxSongs = 1024;

class Player {
  public:
    // What command 8 does: by default ends the process at once with the given exit code.
    using ExitHandler = void (*)(int exitCode);

    explicit Player(host::audio::Engine& engine);
    ~Player(); // FreeSongs()
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loads "<musicFolder>\<fileName>" as a stream or a module (the loader flags plus prescan) and
    // appends it; a file that does not load stays in the list with channel 0. The first song
    // becomes the current one. The strings are copied.
    void AddSong(const char* fileName, const char* title, std::int32_t moduleFlags, bool isStream,
                 const char* musicFolder = kDefaultMusicFolder);

    // Loads song `index`, which has no channel (its file did not load), from the disk archive as
    // AddSong would have from its file. True when it loaded.
    bool LoadArchivedSong(std::uint32_t index, ArchivedSongBytes bytes);

    // Runs a player command (PlayerCommand); unknown codes do nothing.
    void RunCommand(std::int32_t code, std::int32_t argument);

    // The current song's position in sample frames; 0 when there is no song or it neither plays
    // nor pauses.
    [[nodiscard]] std::int32_t CurrentSongFrames();

    // Sets signal n (0 <= n <= kMaxSignal), growing the set as needed; other numbers do nothing.
    void RaiseSignal(std::int32_t n);
    // True once per raise: clears signal n if it was set.
    [[nodiscard]] bool TakeSignal(std::int32_t n);

    // Plays song 0 from its start (the start of the disk); nothing with an empty list.
    void StartFirstSong();
    // The low 32 bits of the current song's byte position (0 with no current song); the frame
    // loop samples it once per frame.
    [[nodiscard]] std::int32_t SampleBytePosition();
    // Moves to the next song (wrapping) when the current one has ended by itself: not while a
    // command runs, nor after stop, nor while paused.
    void AutoAdvance();
    // Stops every song that plays or pauses, frees its channel (stream or module by the channel
    // type) and its strings, and empties the list.
    void FreeSongs();

    [[nodiscard]] std::uint32_t songCount() const { return songs_.count(); }
    [[nodiscard]] const Song* songAt(std::uint32_t index) const;
    // Index of the current song, -1 while the list is empty.
    [[nodiscard]] std::int32_t currentSong() const { return currentSong_.load(std::memory_order_relaxed); }
    [[nodiscard]] bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    [[nodiscard]] bool commandBusy() const { return commandBusy_.load(std::memory_order_relaxed); }
    [[nodiscard]] host::audio::Engine& engine() const { return engine_; }

    void setExitHandler(ExitHandler handler) { exitHandler_ = handler; }

  private:
    // Flushes stdout and stderr and ends the process with std::_Exit: static destructors (the
    // allocator's shutdown among them) must not run while the main thread is still at work.
    static void exitAtOnce(int exitCode);

    // The current song's channel; 0 while there is none.
    [[nodiscard]] host::audio::Handle currentChannel() const;
    // Stops the current channel, makes `index` current and plays it from its start.
    void switchTo(std::int32_t index);
    // Makes `index` current and plays it from its start.
    void playFromStart(std::int32_t index);

    host::audio::Engine& engine_;
    platform::PtrArray songs_; // owned Song objects, content order
    SignalSet signals_;        // render thread only
    std::atomic<std::int32_t> currentSong_{-1};
    std::atomic<bool> stopped_{true};
    std::atomic<bool> commandBusy_{false};
    ExitHandler exitHandler_ = exitAtOnce;
};

} // namespace audio
