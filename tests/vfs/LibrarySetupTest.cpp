// The library set-up the player and mdtool share: streams made after it read through 32768-byte
// buffered channels, except those that ask for a direct one.

#include "vfs/librarySetup.h"
#include "testStreams.h"
#include "vfs/BufferedChannel.h"
#include "vfs/DirectChannel.h"

#include <gtest/gtest.h>

using namespace vfs;
using namespace vfs::testing;

namespace {

TEST(LibrarySetup, GivesLaterStreamsBufferedChannelsOf32768Bytes) {
    const ScopedBufferedChannels restored(4096, 4096); // the settings before come back at the end
    startLibrary();
    PipeStream buffered("abc");
    auto* channel = dynamic_cast<BufferedChannel*>(&buffered.channel());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->readBufferBytes(), 32768u);
    EXPECT_EQ(channel->writeBufferBytes(), 32768u);
    PipeStream direct("abc", kModeDirectChannel);
    EXPECT_NE(dynamic_cast<DirectChannel*>(&direct.channel()), nullptr);
    stopLibrary();
}

} // namespace
