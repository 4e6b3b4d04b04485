// The finished demo disk as the desktop's media controls see it: its name on the session bus
// (DBUS_SESSION_BUS_ADDRESS; scripts/test.sh starts a private bus), its properties and requests
// through gdbus, its signals through "gdbus monitor", and the player without any bus.

#include "appTestSupportX11.h"

#ifdef MD_DEMO_DISK_DIR

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

using namespace apptest;

constexpr const char* kObject = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// The running player's object on the session bus, through gdbus.
class BusPlayer {
  public:
    explicit BusPlayer(testsupport::ProcessId pid)
        : name_("org.mpris.MediaPlayer2.musicdisk.instance" + std::to_string(pid)) {}

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] bool onBus() const {
        return shell("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                     "--method org.freedesktop.DBus.NameHasOwner " +
                     name_ + " 2>/dev/null")
                   .find("true") != std::string::npos;
    }
    // The property as gdbus prints it: "(<'Playing'>,)".
    [[nodiscard]] std::string get(const std::string& interface, const std::string& property) const {
        return call("org.freedesktop.DBus.Properties.Get " + interface + " " + property);
    }
    // "()" when the method answered.
    std::string call(const std::string& methodAndArguments) const {
        return shell("gdbus call --session --dest " + name_ + " --object-path " + kObject + " --method " +
                     methodAndArguments + " 2>&1");
    }

  private:
    std::string name_;
};

// The text of the string value after "'key': <'" in gdbus's output (the whole output when the key
// is empty), up to its closing quote; empty when absent.
std::string stringAfter(const std::string& output, const std::string& key) {
    const std::string opening = key.empty() ? "<'" : "'" + key + "': <'";
    const std::size_t at = output.find(opening);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + opening.size();
    return output.substr(from, output.find('\'', from) - from);
}

// The number after `opening` in gdbus's output; NaN when absent.
double numberAfter(const std::string& output, const std::string& opening) {
    const std::size_t at = output.find(opening);
    return at == std::string::npos ? std::nan("") : std::atof(output.c_str() + at + opening.size());
}

class MediaControlsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool, xwininfo and ImageMagick";
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus || shell("command -v gdbus").empty())
            GTEST_SKIP() << "needs a session bus (DBUS_SESSION_BUS_ADDRESS) and gdbus";
        shell("xdotool mousemove --sync 0 0 2>/dev/null");
    }

    // Starts the player and waits for its window; false (with the reason recorded) when none shows.
    [[nodiscard]] bool start(const std::vector<std::string>& environment = {}) {
        player_ = std::make_unique<PlayerProcess>(folder_, true, environment);
        window_ = waitForWindow(player_->pid());
        if (window_ == 0) {
            ADD_FAILURE() << "no window: " << player_->standardError();
            return false;
        }
        return true;
    }

    DemoFolder folder_;
    std::unique_ptr<PlayerProcess> player_;
    unsigned long window_ = 0;
};

TEST_F(MediaControlsEndToEnd, ServeTheDiskAndCarryOutPlayPauseNextVolumeAndQuit) {
    ASSERT_TRUE(start());
    const BusPlayer bus(player_->pid());
    ASSERT_TRUE(eventually([&] { return bus.onBus(); })) << bus.name() << " does not appear on the bus";
    EXPECT_EQ(stringAfter(bus.get("org.mpris.MediaPlayer2", "Identity"), ""), "Neon Horizon");
    EXPECT_EQ(stringAfter(bus.get("org.mpris.MediaPlayer2", "DesktopEntry"), ""), "musicdisk");
    EXPECT_TRUE(eventually([&] { return stringAfter(bus.get(kPlayer, "PlaybackStatus"), "") == "Playing"; }))
        << bus.get(kPlayer, "PlaybackStatus");

    const std::string metadata = bus.get(kPlayer, "Metadata");
    EXPECT_EQ(stringAfter(metadata, "xesam:title"), "Night Drive") << metadata;
    EXPECT_EQ(stringAfter(metadata, "xesam:album"), "Neon Horizon") << metadata;
    EXPECT_NE(metadata.find("'mpris:trackid': <objectpath '/org/musicdisk/song/0'>"), std::string::npos)
        << metadata;
    EXPECT_GT(numberAfter(metadata, "'mpris:length': <int64 "), 1e6) << metadata;
    const std::string music = "file://" + std::filesystem::canonical(folder_.dir()).string() + "/music/";
    EXPECT_EQ(stringAfter(metadata, "xesam:url").rfind(music, 0), 0u) << metadata;

    const auto status = [&] { return stringAfter(bus.get(kPlayer, "PlaybackStatus"), ""); };
    EXPECT_EQ(bus.call(std::string(kPlayer) + ".PlayPause"), "()\n");
    EXPECT_TRUE(eventually([&] { return status() == "Paused"; })) << status();
    EXPECT_EQ(bus.call(std::string(kPlayer) + ".PlayPause"), "()\n");
    EXPECT_TRUE(eventually([&] { return status() == "Playing"; })) << status();

    EXPECT_EQ(bus.call(std::string(kPlayer) + ".Next"), "()\n");
    EXPECT_TRUE(eventually([&] {
        return stringAfter(bus.get(kPlayer, "Metadata"), "xesam:title") == "City Lights";
    })) << bus.get(kPlayer, "Metadata");

    EXPECT_EQ(bus.call("org.freedesktop.DBus.Properties.Set " + std::string(kPlayer) + " Volume '<0.25>'"),
              "()\n");
    EXPECT_TRUE(eventually([&] { return numberAfter(bus.get(kPlayer, "Volume"), "(<") == 0.25; }))
        << bus.get(kPlayer, "Volume");

    EXPECT_EQ(bus.call("org.mpris.MediaPlayer2.Quit"), "()\n");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(MediaControlsEndToEnd, SignalTheSongAClickOnTheDisksNextButtonChoseAndRaiseTheWindow) {
    ASSERT_TRUE(start());
    const BusPlayer bus(player_->pid());
    ASSERT_TRUE(eventually([&] { return bus.onBus(); })) << bus.name() << " does not appear on the bus";
    const std::string signals = folder_.path("signals.txt");
    testsupport::ChildProcess monitor;
    testsupport::ChildOptions options;
    options.searchPath = true;
    options.output = testsupport::StreamTarget::file(signals);
    ASSERT_TRUE(monitor.start(
        "gdbus", {"monitor", "--session", "--dest", bus.name(), "--object-path", kObject}, options));
    const auto seen = [&] {
        std::ifstream in(signals);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(eventually([&] { return seen().find("is owned by") != std::string::npos; })) << seen();

    // The bar's buttons work once the intro is over: six seconds into the first song.
    ASSERT_TRUE(eventually([&] { return numberAfter(bus.get(kPlayer, "Position"), "<int64 ") > 6.5e6; }, 20))
        << bus.get(kPlayer, "Position");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(seen().find("City Lights"), std::string::npos) << seen();

    // Pressed until the signal comes: effects poll the button once a frame.
    const WindowGeometry client = windowGeometry(window_);
    const int x = client.x + int(std::lround((-0.191f + 0.0625f + 1.0f) * 0.5f * float(client.width)));
    const int y = client.y + int(std::lround((1.0f - (-0.66f - 0.1111f)) * 0.5f * float(client.height)));
    shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
          " mousedown 1 2>/dev/null");
    EXPECT_TRUE(eventually([&] {
        const std::string text = seen();
        return text.find("PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'Metadata'") !=
                   std::string::npos &&
               text.find("'xesam:title': <'City Lights'>") != std::string::npos;
    })) << "no PropertiesChanged with the next song after a click on next:\n"
        << seen();
    shell("xdotool mouseup 1 2>/dev/null");

    // Raise answers (the window manager-less X server shows nothing more to check).
    EXPECT_EQ(bus.call("org.mpris.MediaPlayer2.Raise"), "()\n");
    pressKeys(window_, "Escape");
    EXPECT_EQ(player_->waitForExit(), 0) << player_->standardError();
}

TEST_F(MediaControlsEndToEnd, WithoutASessionBusThePlayerPlaysAndSaysNothingAboutIt) {
    const std::string output = folder_.path("output.raw");
    const std::vector<std::string> heard = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output};
    const std::string nowhere = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_.path("no-bus-here");
    for (std::vector<std::string> environment :
         {std::vector<std::string>{nowhere},
          {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + folder_.dir()}}) {
        std::filesystem::remove(output);
        environment.insert(environment.end(), heard.begin(), heard.end());
        ASSERT_TRUE(start(environment)) << environment[0];
        // Time for the bus thread to have tried and given up, and for the song to be heard.
        EXPECT_TRUE(eventually([&] {
            std::ifstream in(output, std::ios::binary);
            return std::any_of(std::istreambuf_iterator<char>(in), {}, [](char byte) { return byte != 0; });
        })) << environment[0]
            << ": the song is not heard in " << output;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        pressKeys(window_, "Escape");
        EXPECT_EQ(player_->waitForExit(), 0) << environment[0] << ": " << player_->standardError();
        std::string said = player_->standardError();
        // A sanitizer build lists the leak suppressions it used at the end; those are not the
        // player's words (SDL itself loads libdbus).
        said = said.substr(0, said.find("Suppressions used:"));
        std::transform(said.begin(), said.end(), said.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_EQ(said.find("bus"), std::string::npos) << environment[0] << ": " << player_->standardError();
    }
}

} // namespace

#endif
