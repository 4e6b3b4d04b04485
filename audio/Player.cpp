/*
 * Keeps an ordered list of heap Song records, each owning its path and title strings and an engine
 * channel handle, and drives one current song through the audio engine. AddSong builds the path
 * and loads a channel, LoadArchivedSong fills in a channel left at 0 from archive bytes, and
 * FreeSongs frees every channel and empties the list, setting the current index back to -1.
 * RunCommand, AutoAdvance and the position queries reach the current song only through
 * currentChannel. stopped_ chooses between restarting and resuming and holds AutoAdvance back
 * after a stop; commandBusy_ holds it back while a song command runs.
 */
#include "audio/Player.h"

#include "platform/formatText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace audio {

namespace {

// "<folder>\<fileName>" in a string block of its length + 1 bytes ("music\<fileName>": the file
// name's length + 7), or null. The audio engine maps '\' to this platform's separator.
char* musicPath(const char* folder, const char* fileName) {
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t length = std::strlen(fileName);
    // Keeping each length below half of UINT32_MAX keeps the sum with separator and terminator
    // inside 32 bits, so the cast below cannot wrap.
    if (folderLength >= UINT32_MAX / 2 || length >= UINT32_MAX / 2)
        return nullptr;
    // For the folder "data" and the file "a.mod" the block is 4 + 1 + 5 + 1 = 11 bytes.
    const auto size = std::uint32_t(folderLength + 1 + length + 1);
    auto* path = static_cast<char*>(platform::memAlloc(size, platform::kTagString));
    if (path)
        (void)platform::formatText(path, size, "%s\\%s", folder, fileName);
    return path;
}

void destroySong(Song* song) {
    platform::memFree(song->path);
    platform::memFree(song->title);
    delete song;
}

} // namespace

host::audio::Handle loadArchivedSong(host::audio::Engine& engine, ArchivedSongBytes bytes, bool isStream,
                                     std::uint32_t flags) {
    flags |= isStream ? host::audio::kStreamPrescan : host::audio::kMusicPrescan;
    // Inflated bytes win over the path: they are moved into the engine, and path, offset and
    // length are not looked at.
    if (!bytes.inflated.empty())
        return isStream ? engine.streamCreateMemory(std::move(bytes.inflated), flags)
                        : engine.musicLoadMemory(std::move(bytes.inflated), flags);
    // A length of 0 would mean "to the end of the file".
    if (!bytes.path || bytes.length == 0 || bytes.length > UINT32_MAX)
        return 0;
    // The length check above lets the module loader take the 32-bit cast without losing bits; the
    // stream loader takes the length as it is.
    return isStream ? engine.streamCreateFile(bytes.path, bytes.offset, bytes.length, flags)
                    : engine.musicLoad(bytes.path, bytes.offset, std::uint32_t(bytes.length), flags, 0);
}

Player::Player(host::audio::Engine& engine) : engine_(engine) {}

Player::~Player() {
    FreeSongs();
}

void Player::exitAtOnce(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

const Song* Player::songAt(std::uint32_t index) const {
    return index < songs_.count() ? songs_.get<Song>(index) : nullptr;
}

host::audio::Handle Player::currentChannel() const {
    // While currentSong_ is -1 the cast yields 4294967295, which songAt rejects, so the channel is
    // 0.
    const Song* song = songAt(std::uint32_t(currentSong_.load(std::memory_order_relaxed)));
    return song ? song->channel : 0;
}

void Player::AddSong(const char* fileName, const char* title, std::int32_t moduleFlags, bool isStream,
                     const char* musicFolder) {
    auto* song = new Song;
    if (!song)
        return;
    // A null file name gives "<folder>\" and a null folder the default one.
    song->path = musicPath(musicFolder ? musicFolder : kDefaultMusicFolder, fileName ? fileName : "");
    song->title = platform::memCopyString(title ? title : "");
    song->moduleFlags = moduleFlags;
    song->isStream = isStream;
    // Without memory for the strings the song is left out: effects read its title unchecked.
    if (!song->path || !song->title || songs_.add(song) < 0) {
        destroySong(song);
        return;
    }
    // The loader flags are the library's own bits; the prescan bit is added, not summed, so a
    // content value that already carries it stays the same.
    const auto flags = std::uint32_t(moduleFlags);
    // Offset 0 and length 0 load the whole file; a failed load leaves channel 0 with the song
    // still listed, for LoadArchivedSong to fill.
    song->channel = isStream ? engine_.streamCreateFile(song->path, 0, 0, flags | host::audio::kStreamPrescan)
                             : engine_.musicLoad(song->path, 0, 0, flags | host::audio::kMusicPrescan, 0);
    if (currentSong_.load(std::memory_order_relaxed) == -1)
        currentSong_.store(0, std::memory_order_relaxed);
}

bool Player::LoadArchivedSong(std::uint32_t index, ArchivedSongBytes bytes) {
    auto* song = index < songs_.count() ? songs_.get<Song>(index) : nullptr;
    // A song that already has a channel is refused, so a second call after a successful load
    // returns false.
    if (!song || song->channel != 0)
        return false;
    song->channel = loadArchivedSong(engine_, std::move(bytes), song->isStream, std::uint32_t(song->moduleFlags));
    song->inArchive = song->channel != 0;
    return song->inArchive;
}

void Player::RunCommand(std::int32_t code, std::int32_t argument) {
    switch (code) {
    // The argument is a percent: 50 gives 0.5.
    case kCommandSetVolume:
        // Out-of-range values go to the engine as computed; it refuses them.
        (void)engine_.setVolume(float(argument / 100.0));
        return;
    case kCommandRaiseSignal:
        RaiseSignal(argument);
        return;
    case kCommandExit:
        (exitHandler_ ? exitHandler_ : exitAtOnce)(0);
        return;
    default:
        // Only the song commands, codes 0 to 5, go on; anything else, negative codes included,
        // returns here.
        if (code < kCommandPlay || code > kCommandPlaySong)
            return;
        break;
    }

    // AutoAdvance returns while this is set, so it does not act on the channel this command is
    // stopping or switching.
    commandBusy_.store(true, std::memory_order_relaxed);
    // The first song becomes current lazily; with an empty list the busy flag is cleared before
    // returning so AutoAdvance is not held back for good.
    if (currentSong_.load(std::memory_order_relaxed) == -1) {
        if (songs_.count() == 0) {
            commandBusy_.store(false, std::memory_order_relaxed);
            return;
        }
        currentSong_.store(0, std::memory_order_relaxed);
    }
    const host::audio::Handle channel = currentChannel();
    const auto count = std::int32_t(songs_.count());
    const std::int32_t current = currentSong_.load(std::memory_order_relaxed);

    switch (code) {
    case kCommandPlay:
        if (engine_.channelIsActive(channel) != host::audio::kActivePlaying) {
            // After a stop the song starts over; after a pause it continues.
            (void)engine_.channelPlay(channel, stopped_.load(std::memory_order_relaxed));
            stopped_.store(false, std::memory_order_relaxed);
        }
        break;
    case kCommandPauseResume:
        // Any state but playing or paused is left as it is.
        switch (engine_.channelIsActive(channel)) {
        case host::audio::kActivePlaying:
            (void)engine_.channelPause(channel);
            break;
        case host::audio::kActivePaused:
            (void)engine_.channelPlay(channel, false);
            stopped_.store(false, std::memory_order_relaxed);
            break;
        default:
            break;
        }
        break;
    case kCommandStop: {
        const std::uint32_t state = engine_.channelIsActive(channel);
        if (state == host::audio::kActivePlaying || state == host::audio::kActivePaused) {
            (void)engine_.channelStop(channel);
            stopped_.store(true, std::memory_order_relaxed);
        }
        break;
    }
    case kCommandPrevious:
        // Both wrap: with 3 songs Previous from 0 goes to 2 and Next from 2 goes to 0.
        switchTo(current == 0 ? count - 1 : current - 1);
        break;
    case kCommandNext:
        switchTo(current + 1 == count ? 0 : current + 1);
        break;
    case kCommandPlaySong:
        // An index outside the list is ignored and nothing is stopped.
        if (argument >= 0 && argument < count)
            switchTo(argument);
        break;
    default:
        break;
    }
    commandBusy_.store(false, std::memory_order_relaxed);
}

void Player::switchTo(std::int32_t index) {
    (void)engine_.channelStop(currentChannel());
    // Setting stopped_ before the index changes keeps AutoAdvance from advancing past the stopped
    // old channel; playFromStart clears it again.
    stopped_.store(true, std::memory_order_relaxed);
    playFromStart(index);
}

void Player::playFromStart(std::int32_t index) {
    // The index is stored first so that currentChannel resolves the new song; true asks the engine
    // to start from the beginning.
    currentSong_.store(index, std::memory_order_relaxed);
    (void)engine_.channelPlay(currentChannel(), true);
    stopped_.store(false, std::memory_order_relaxed);
}

std::int32_t Player::CurrentSongFrames() {
    if (songs_.count() == 0 || currentSong_.load(std::memory_order_relaxed) == -1)
        return 0;
    const host::audio::Handle channel = currentChannel();
    const std::uint32_t state = engine_.channelIsActive(channel);
    if (state != host::audio::kActivePlaying && state != host::audio::kActivePaused)
        return 0;
    const std::uint64_t bytes = engine_.channelGetPosition(channel, host::audio::kPositionBytes);
    // The frame count is cut to its low 32 bits and then read as signed.
    return std::int32_t(std::uint32_t(bytes / host::audio::kBytesPerFrame));
}

void Player::RaiseSignal(std::int32_t n) {
    (void)signals_.raise(n);
}

bool Player::TakeSignal(std::int32_t n) {
    return signals_.take(n);
}

void Player::StartFirstSong() {
    if (songs_.count() != 0)
        playFromStart(0);
}

std::int32_t Player::SampleBytePosition() {
    if (currentSong_.load(std::memory_order_relaxed) == -1)
        return 0;
    // A failed query gives all ones: -1 bytes, which the frame loop reads as frame 0.
    return std::int32_t(
        std::uint32_t(engine_.channelGetPosition(currentChannel(), host::audio::kPositionBytes)));
}

void Player::AutoAdvance() {
    if (commandBusy_.load(std::memory_order_relaxed) || stopped_.load(std::memory_order_relaxed))
        return;
    const std::int32_t current = currentSong_.load(std::memory_order_relaxed);
    // A paused channel is not stopped, so a pause never advances; only a channel the engine
    // reports stopped while stopped_ is false does.
    if (current == -1 || engine_.channelIsActive(currentChannel()) != host::audio::kActiveStopped)
        return;
    const auto count = std::int32_t(songs_.count());
    // From the last of 4 songs (index 3) it wraps to 0.
    playFromStart(current + 1 >= count ? 0 : current + 1);
}

void Player::FreeSongs() {
    for (std::uint32_t i = 0; i < songs_.count(); ++i) {
        Song* song = songs_.get<Song>(i);
        // Any channel not reported stopped is stopped first, and stopped_ records that nothing
        // plays.
        if (engine_.channelIsActive(song->channel) != host::audio::kActiveStopped) {
            (void)engine_.channelStop(song->channel);
            stopped_.store(true, std::memory_order_relaxed);
        }
        host::audio::ChannelInfo info;
        // Channel 0 and a channel the engine gives no info for are not freed; the channel type
        // picks the stream or the module free.
        if (song->channel != 0 && engine_.channelGetInfo(song->channel, &info)) {
            if (info.ctype & host::audio::kChannelTypeStream)
                (void)engine_.streamFree(song->channel);
            else
                (void)engine_.musicFree(song->channel);
        }
        destroySong(song);
        *songs_.at(i) = nullptr;
    }
    songs_.clear();
    // The list is empty: no song is current any more, so later commands find nothing to index.
    currentSong_.store(-1, std::memory_order_relaxed);
}

} // namespace audio
