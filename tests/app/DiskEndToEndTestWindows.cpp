// The real player on Windows: its window and its Fatal Error box close when asked (a close
// message to the process's windows), with the exit codes and messages of good and bad disks.

#include "appTestSupport.h"

#include "../host/audio/proTrackerWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace apptest;

// Runs the player on the folder (from the working directory `elsewhere` when given), asking its
// windows to close every 300 ms (the box of a fatal error, else the disk's window) until it ends;
// its exit code, its standard error in `message`.
int runClosingItsWindows(const DiskFolder& folder, std::string& message, const std::string& elsewhere = {}) {
    PlayerProcess player(folder, true, {}, elsewhere);
    std::atomic<bool> ended{false};
    std::thread closer([&ended, pid = player.pid()] {
        while (!ended) {
            (void)testsupport::askToStop(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const int exitCode = player.waitForExit();
    ended = true;
    closer.join();
    message = player.standardError();
    return exitCode;
}

TEST(PlayerOnWindows, AMissingArchiveIsNamedInTheBoxThatClosesWithExitCodeOne) {
    DiskFolder folder("nodisk");
    std::string message;
    EXPECT_EQ(runClosingItsWindows(folder, message), 1);
    EXPECT_NE(message.find("Fatal Error: The disk archive \"nodisk.mdp\" was not found in " + folder.dir()),
              std::string::npos)
        << message;
}

TEST(PlayerOnWindows, AFileThatIsNoZipArchiveIsSaidToBeSo) {
    DiskFolder folder;
    folder.writeFile("mydisk.mdp", {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
    std::string message;
    EXPECT_EQ(runClosingItsWindows(folder, message), 1);
    EXPECT_NE(message.find("\"mydisk.mdp\" is not a ZIP archive"), std::string::npos) << message;
}

// A disk with one song, under a minute-long empty scene.
void writeOneSongDisk(const DiskFolder& folder) {
    content::DiskDescription disk;
    disk.title = "Test disk";
    disk.display.windowed = true;
    disk.songs.push_back({.fileName = "song.mod", .title = "Song", .isStream = false, .moduleFlags = 0});
    content::LayerRecord layer;
    layer.intervals.push_back({0, 44100 * 60});
    disk.scenes.push_back(content::SceneRecord{{layer}});
    folder.writeDisk(disk);
    testmedia::ProTrackerSong song;
    song.rows = 64;
    ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/song.mod"), song));
}

TEST(PlayerOnWindows, PlaysADiskUntilItsWindowIsClosed) {
    DiskFolder folder;
    writeOneSongDisk(folder);
    std::string message;
    EXPECT_EQ(runClosingItsWindows(folder, message), 0) << message;
}

TEST(PlayerOnWindows, StartedByItsPathFromAnotherFolderItFindsItsArchiveAndSongsBesideIt) {
    DiskFolder folder;
    writeOneSongDisk(folder);
    DiskFolder elsewhere("nodisk");
    std::string message;
    EXPECT_EQ(runClosingItsWindows(folder, message, elsewhere.dir()), 0) << message;
    EXPECT_EQ(message.find("song.mod"), std::string::npos) << "the song beside the archive is found: " << message;
}

} // namespace
