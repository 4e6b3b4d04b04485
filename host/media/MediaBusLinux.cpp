// Linux: the desktop's media player interface (MPRIS 2) on the D-Bus session bus.
//
// Built on sd-bus from libsystemd rather than libdbus or GDBus: libsystemd0 is on every Debian
// system already; its object tables give the methods, the properties with their Get, GetAll and Set,
// the introspection and the PropertiesChanged signals with little code; and it needs no main loop
// of its own (GDBus brings GLib's): the bus thread drives it with sd_bus_process and sd_bus_wait.
// libdbus's low-level interface would leave the dispatch and the property interface to us.

#include "host/media/MediaBus.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace host::media {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The longest the bus thread waits for the bus's answer to a call of its own (taking the name).
constexpr std::uint64_t kCallTimeoutMicroseconds = 2000000;
// The track id that says "no track".
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

const char* statusName(PlaybackStatus status) {
    switch (status) {
    case PlaybackStatus::Playing:
        return "Playing";
    case PlaybackStatus::Paused:
        return "Paused";
    case PlaybackStatus::Stopped:
        break;
    }
    return "Stopped";
}

// The bus connection, flushed and closed at the end.
struct BusOwner {
    sd_bus* bus = nullptr;
    BusOwner() = default;
    BusOwner(const BusOwner&) = delete;
    BusOwner& operator=(const BusOwner&) = delete;
    ~BusOwner() {
        if (bus)
            sd_bus_flush_close_unref(bus);
    }
};

} // namespace

struct MediaBus::Service {
    explicit Service(MediaBus& bus) : owner(bus) {}

    // The bus thread's body: connect, take the name, serve until asked to stop or the bus goes.
    void run();
    // Emits PropertiesChanged for what differs between `view` and `signalled`.
    void signalChanges(sd_bus* bus);

    // ---- The object tables' callbacks; userdata is the Service ----------------------------
    static Service& of(void* userdata) { return *static_cast<Service*>(userdata); }
    template <Request kRequest> static int carryOut(sd_bus_message* call, void* userdata, sd_bus_error*) {
        of(userdata).handler(kRequest, 0.0);
        return sd_bus_reply_method_return(call, "");
    }
    static int ignore(sd_bus_message* call, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(call, "");
    }
    template <bool kValue>
    static int getBool(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*) {
        return sd_bus_message_append(reply, "b", int(kValue));
    }
    static int getOne(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                      sd_bus_error*) {
        return sd_bus_message_append(reply, "d", 1.0);
    }
    static int getNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                            sd_bus_error*) {
        return sd_bus_message_append(reply, "as", 0u);
    }
    static int getIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", of(userdata).description.identity.c_str());
    }
    static int getDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                               void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", of(userdata).description.desktopEntry.c_str());
    }
    static int getStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", statusName(of(userdata).view.status));
    }
    static int getVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "d", of(userdata).view.volume);
    }
    static int getPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "x", std::int64_t(of(userdata).view.positionMicroseconds));
    }
    static int getMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* userdata, sd_bus_error*);
    static int setVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
                         void* userdata, sd_bus_error*) {
        double volume = 0.0;
        const int read = sd_bus_message_read(value, "d", &volume);
        if (read < 0)
            return read;
        of(userdata).handler(Request::SetVolume, volume);
        return 0;
    }
    // The rate can only be 1: a write changes nothing.
    static int setRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*,
                       sd_bus_error*) {
        double rate = 0.0;
        const int read = sd_bus_message_read(value, "d", &rate);
        return read < 0 ? read : 0;
    }

    // The interfaces of the object, their callbacks above.
    static const sd_bus_vtable kRootTable[];
    static const sd_bus_vtable kPlayerTable[];

    MediaBus& owner;
    std::string name;
    PlayerDescription description;
    RequestHandler handler;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    // Bus thread only:
    PlayerState view;      // what calls are answered from: the state published last
    PlayerState signalled; // what the signals have told so far
};

int MediaBus::Service::getMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                                   void* userdata, sd_bus_error*) {
    const Service& service = of(userdata);
    const std::int32_t index = service.view.track;
    const bool known = index >= 0 && std::size_t(index) < service.description.tracks.size();
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result < 0)
        return result;
    if (!known) {
        result = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", kNoTrack);
    } else {
        const Track& track = service.description.tracks[std::size_t(index)];
        const std::string path = trackObjectPath(index);
        result = sd_bus_message_append(reply, "{sv}{sv}{sv}", "mpris:trackid", "o", path.c_str(),
                                       "xesam:title", "s", track.title.c_str(), "xesam:album", "s",
                                       service.description.album.c_str());
        if (result >= 0 && track.lengthMicroseconds >= 0)
            result = sd_bus_message_append(reply, "{sv}", "mpris:length", "x",
                                           std::int64_t(track.lengthMicroseconds));
        if (result >= 0 && !track.url.empty())
            result = sd_bus_message_append(reply, "{sv}", "xesam:url", "s", track.url.c_str());
    }
    return result < 0 ? result : sd_bus_message_close_container(reply);
}

const sd_bus_vtable MediaBus::Service::kRootTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", carryOut<Request::Raise>, 0),
    SD_BUS_METHOD("Quit", "", "", carryOut<Request::Quit>, 0),
    SD_BUS_PROPERTY("CanQuit", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", getBool<false>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", getIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", getDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getNoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getNoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// Position and Rate change without signals, as the interface has it.
const sd_bus_vtable MediaBus::Service::kPlayerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", carryOut<Request::Next>, 0),
    SD_BUS_METHOD("Previous", "", "", carryOut<Request::Previous>, 0),
    SD_BUS_METHOD("Pause", "", "", carryOut<Request::Pause>, 0),
    SD_BUS_METHOD("PlayPause", "", "", carryOut<Request::PlayPause>, 0),
    SD_BUS_METHOD("Stop", "", "", carryOut<Request::Stop>, 0),
    SD_BUS_METHOD("Play", "", "", carryOut<Request::Play>, 0),
    SD_BUS_METHOD("Seek", "x", "", ignore, 0),
    SD_BUS_METHOD("SetPosition", "ox", "", ignore, 0),
    SD_BUS_METHOD("OpenUri", "s", "", ignore, 0),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getStatus, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", getOne, setRate, 0, 0),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getMetadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getVolume, setVolume, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Position", "x", getPosition, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getOne, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", getOne, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPlay", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPause", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", getBool<false>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanControl", "b", getBool<true>, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

void MediaBus::Service::run() {
    // Every failure here means "no media controls": the player goes on without them, silently.
    BusOwner connection;
    if (sd_bus_open_user(&connection.bus) < 0 || !connection.bus)
        return;
    sd_bus* bus = connection.bus;
    // A bus that does not answer must not hold up the player's end, which joins this thread.
    (void)sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    // The tables' slots are floating: the connection owns them and frees them with itself.
    if (sd_bus_add_object_vtable(bus, nullptr, kObjectPath, kRootInterface, kRootTable, this) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, kObjectPath, kPlayerInterface, kPlayerTable, this) < 0)
        return;
    // Without SD_BUS_NAME_QUEUE a name owned by another connection is refused at once.
    if (sd_bus_request_name(bus, name.c_str(), 0) < 0)
        return;
    view = signalled = owner.published();
    owner.serving_.store(true);
    while (!stopRequested.load()) {
        view = owner.published();
        int processed = 0;
        while ((processed = sd_bus_process(bus, nullptr)) > 0) {
        }
        if (processed < 0)
            break; // the bus went away
        signalChanges(bus);
        const int waited = sd_bus_wait(bus, kPollMicroseconds);
        if (waited < 0 && waited != -EINTR)
            break;
    }
    owner.serving_.store(false);
}

void MediaBus::Service::signalChanges(sd_bus* bus) {
    char* changed[4] = {};
    std::size_t count = 0;
    if (view.status != signalled.status)
        changed[count++] = const_cast<char*>("PlaybackStatus");
    if (view.track != signalled.track)
        changed[count++] = const_cast<char*>("Metadata");
    if (view.volume != signalled.volume)
        changed[count++] = const_cast<char*>("Volume");
    if (count == 0)
        return;
    // A signal that cannot be sent now is not sent later either: the next change tells the rest.
    (void)sd_bus_emit_properties_changed_strv(bus, kObjectPath, kPlayerInterface, changed);
    signalled = view;
}

MediaBus::MediaBus() = default;

MediaBus::~MediaBus() {
    stop();
}

bool MediaBus::start(const std::string& application, PlayerDescription description, RequestHandler handler) {
    if (service_ || !handler)
        return false;
    auto service = std::make_unique<Service>(*this);
    service->name = "org.mpris.MediaPlayer2." + application + ".instance" + std::to_string(getpid());
    service->description = std::move(description);
    service->handler = std::move(handler);
    try {
        service->thread = std::thread(&Service::run, service.get());
    } catch (const std::system_error&) {
        return false; // no thread: no media controls
    }
    service_ = std::move(service);
    return true;
}

void MediaBus::stop() {
    if (!service_)
        return;
    service_->stopRequested.store(true);
    if (service_->thread.joinable())
        service_->thread.join();
    service_.reset();
}

} // namespace host::media
