// The desktop's media controls: the disk described to them, the state the render thread publishes
// each frame, and their requests carried out through the input queue and the window's messages.

#include "app/mediaControls.h"

#include "app/DiskApp.h"
#include "audio/Player.h"
#include "host/os/process.h"
#include "host/text/codePage.h"
#include "host/window/user.h"

#include <algorithm>

namespace app {

namespace {

// Microseconds of `frames` sample frames at the output rate.
std::int64_t microseconds(std::uint64_t frames) {
    return std::int64_t(frames * 1000000u / host::audio::kOutputRate);
}

// Bytes a path keeps as they are in a URL: the unreserved ones, the folder separator and the marks
// a path segment may hold.
bool keptInUrl(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           std::string_view("-._~/!$&'()*+,;=:@").find(char(byte)) != std::string_view::npos;
}

} // namespace

std::string fileUrl(std::string_view path, std::string_view workingDirectory) {
    std::string absolute;
    if (path.empty() || (path.front() != '/' && path.front() != '\\')) {
        absolute.assign(workingDirectory);
        if (absolute.empty() || absolute.back() != '/')
            absolute += '/';
    }
    absolute.append(path);
    std::replace(absolute.begin(), absolute.end(), '\\', '/');

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInUrl(byte)) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

host::media::PlayerDescription describeDisk(const audio::Player& player, const char* title,
                                            std::string_view archivePath, std::string_view workingDirectory) {
    host::media::PlayerDescription description;
    description.identity = host::text::windows1252ToUtf8(title && *title ? title : kApplicationName);
    description.desktopEntry = kApplicationName;
    description.album = description.identity;
    const std::string archiveUrl = fileUrl(archivePath, workingDirectory);
    for (std::uint32_t i = 0; i < player.songCount(); ++i) {
        const audio::Song* song = player.songAt(i);
        host::media::Track track;
        track.title = host::text::windows1252ToUtf8(song->title ? song->title : "");
        track.url = song->inArchive ? archiveUrl : fileUrl(song->path ? song->path : "", workingDirectory);
        const std::uint64_t bytes =
            song->channel ? player.engine().channelGetLength(song->channel) : host::audio::kPositionFailed;
        if (bytes != host::audio::kPositionFailed)
            track.lengthMicroseconds = microseconds(bytes / host::audio::kBytesPerFrame);
        description.tracks.push_back(std::move(track));
    }
    return description;
}

host::media::PlaybackStatus playbackStatus(bool stopped, std::uint32_t channelState) {
    if (stopped)
        return host::media::PlaybackStatus::Stopped;
    // A song at its end reports stopped until the frame's auto-advance plays the next: still playing.
    return channelState == host::audio::kActivePaused ? host::media::PlaybackStatus::Paused
                                                      : host::media::PlaybackStatus::Playing;
}

void DiskApp::StartMediaControls() {
    char workingDirectory[4096];
    if (!host::os::currentDirectory(workingDirectory, sizeof workingDirectory))
        workingDirectory[0] = 0; // the URLs then start at the root
    (void)mediaBus_.start(
        kApplicationName, describeDisk(player, title.get(), archivePath_, workingDirectory),
        [this](host::media::Request request, double value) { CarryOutMediaRequest(request, value); });
}

void DiskApp::CarryOutMediaRequest(host::media::Request request, double value) {
    using host::media::Request;
    // The bus thread: only the input queue and posted messages, which any thread may use. The
    // window outlives the bus thread (TearDown stops the bus first).
    if (request == Request::Raise || request == Request::Quit) {
        (void)host::window::PostMessageW(window, request == Request::Raise ? kRaiseMessage : kQuitMessage, 0,
                                         0);
        return;
    }
    // The rest are a listener's requests, as the keys make them. A volume is brought within 0..1
    // so that it converts to a float; a NaN stays one and is refused where it is carried out.
    static constexpr struct {
        Request request;
        ListenerAction action;
    } kActions[] = {
        {Request::Play, ListenerAction::Play},           {Request::Pause, ListenerAction::Pause},
        {Request::PlayPause, ListenerAction::PlayPause}, {Request::Stop, ListenerAction::Stop},
        {Request::Next, ListenerAction::Next},           {Request::Previous, ListenerAction::Previous},
        {Request::SetVolume, ListenerAction::SetVolume},
    };
    for (const auto& entry : kActions)
        if (entry.request == request)
            (void)input_.postListener(entry.action, 0, float(std::clamp(value, 0.0, 1.0)));
}

void DiskApp::PublishMediaState() {
    if (!mediaBus_.serving())
        return; // no controls see it: the frame asks the engine nothing more
    host::media::PlayerState state;
    state.track = player.currentSong();
    const audio::Song* song = state.track >= 0 ? player.songAt(std::uint32_t(state.track)) : nullptr;
    state.status = song ? playbackStatus(player.stopped(), player.engine().channelIsActive(song->channel))
                        : host::media::PlaybackStatus::Stopped;
    state.volume = player.engine().getVolume();
    // The frame's sample of the position: its low 32 bits, all ones when the query failed.
    const auto bytes = std::uint32_t(timeline_.songPosition());
    if (state.status != host::media::PlaybackStatus::Stopped && bytes != 0xFFFFFFFFu)
        state.positionMicroseconds = microseconds(bytes / host::audio::kBytesPerFrame);
    mediaBus_.publish(state);
}

} // namespace app
