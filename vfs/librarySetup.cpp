/*
 * Starts the platform modules, then sends every stream constructed afterwards through buffered
 * channels of the library's size; stopping undoes only the modules.
 */
#include "vfs/librarySetup.h"

#include "platform/LibraryModule.h"
#include "vfs/BufferedChannel.h"
#include "vfs/StreamChannel.h"

namespace vfs {

void startLibrary() {
    platform::startModules();
    channelSettings().readBufferBytes = kLibraryChannelBufferBytes;
    channelSettings().writeBufferBytes = kLibraryChannelBufferBytes;
    channelSettings().factory = makeBufferedChannel;
}

void stopLibrary() {
    platform::stopModules();
}

} // namespace vfs
