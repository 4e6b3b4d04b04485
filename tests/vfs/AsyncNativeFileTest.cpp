/*
 * Tests the native file stream's asynchronous mode: how a request's size is split into chunks and,
 * on each I/O engine in turn, how reads and writes go one chunk at a time, complete only while the
 * issuing thread yields and report once through the transfer callback on that thread. The tests
 * also cover cancel, close, destruction and a callback that deletes the stream. The parameterised
 * fixture selects an engine for each test and puts the earlier choice back, and it skips when the
 * ring engine is refused. Progress shows in the engine's transfer counters and in a Reports record
 * filled by the callback.
 */
#include "vfs/AsyncNativeFile.h"

#include "host/os/AsyncIo.h"
#include "platform/OsModule.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace vfs;
using namespace vfs::testing;
using host::os::AsyncIoEngine;

namespace {

// The transfer callback's calls.
struct Reports {
    // Number of callback calls so far; the tests expect exactly one per finished request.
    int calls = 0;
    // Byte count of the latest call only; each call overwrites it.
    std::uint32_t bytes = 0;
    // Thread of the latest call, compared with the thread that issued the request.
    std::thread::id thread;
};

// Has the transfer callback's signature; `data` is the Reports pointer handed to
// setTransferCallback.
void countReport(Stream&, std::uint32_t bytes, void* data) {
    auto* reports = static_cast<Reports*>(data);
    ++reports->calls;
    reports->bytes = bytes;
    reports->thread = std::this_thread::get_id();
}

// Polls isDone (which yields) until the request ends; false after a few seconds.
bool finish(AsyncNativeFile& file) {
    // The deadline keeps a stalled request from hanging the run; the caller turns a false return
    // into a failed assertion.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!file.isDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// Adds both engines' counters so the same check works whichever engine the fixture chose; each
// started chunk adds one.
std::uint64_t transfersStarted() {
    const host::os::AsyncIoStatistics counts = host::os::asyncIoStatistics();
    return counts.ringTransfers + counts.workerTransfers;
}

} // namespace

TEST(AsyncNativeFile, PlansChunksBySizeOfTheRequest) {
    struct Row {
        std::uint32_t count, fullChunks, chunkBytes, remainderBytes;
    };
    // Three ranges: below 1 MiB, 64 KiB chunks plus a remainder (0xFFFFF gives 15 and 0xFFFF).
    // From 1 MiB to 16 MiB, sixteen chunks of count / 16 rounded down (0x100001 gives 16 of
    // 0x10000 and 1 left). Above that, 1 MiB chunks (0xFFFFFFFF gives 4095 and 0xFFFFF).
    const Row rows[] = {
        {100, 0, 0x10000, 100},        {0xFFFFF, 15, 0x10000, 0xFFFF},
        {0x100000, 16, 0x10000, 0},                                   // from 1 MiB: sixteenths
        {0x100001, 16, 0x10000, 1},    {10 << 20, 16, 0xA0000, 0},    // 10 MiB: 16 chunks of 640 KiB
        {0x100000F, 16, 0x100000, 15}, {0x1000010, 16, 0x100000, 16}, // from here: 1 MiB chunks
        {0x2000000, 32, 0x100000, 0},  {0xFFFFFFFF, 4095, 0x100000, 0xFFFFF},
    };
    for (const Row& row : rows) {
        const AsyncNativeFile::ChunkPlan plan = AsyncNativeFile::planChunks(row.count);
        EXPECT_EQ(plan.fullChunks, row.fullChunks) << row.count;
        EXPECT_EQ(plan.chunkBytes, row.chunkBytes) << row.count;
        EXPECT_EQ(plan.remainderBytes, row.remainderBytes) << row.count;
    }
}

// Runs each test on one engine of the asynchronous I/O and puts the previous choice back.
class AsyncNativeFileOnEngine : public ::testing::TestWithParam<AsyncIoEngine> {
  protected:
    // The engine is saved before it is switched, so TearDown restores it even when the test is
    // skipped.
    void SetUp() override {
        saved_ = host::os::asyncIoEngine();
        if (!host::os::setAsyncIoEngine(GetParam()))
            GTEST_SKIP() << "io_uring is not allowed here";
    }
    void TearDown() override { static_cast<void>(host::os::setAsyncIoEngine(saved_)); }

  private:
    // Overwritten in SetUp before any use.
    AsyncIoEngine saved_ = AsyncIoEngine::WorkerThread;
};

TEST_P(AsyncNativeFileOnEngine, ReadsChunkByChunkAndCompletesOnlyWhileTheIssuerYields) {
    TempDir dir;
    // 0x100064 / 16 = 0x10006 with 4 left over, so the request takes 17 transfers.
    const std::uint32_t bytes = 0x100064; // 16 chunks of 0x10006 and 4 bytes
    const std::string data = pattern(bytes);
    writeFile(dir.file("r.dat"), data);
    AsyncNativeFile file;
    // Asked before open: the flags describe the stream type, not an open file.
    EXPECT_EQ(file.stateFlags(), kStateCanAsync | kStateSeekable | kStateMappable);
    Reports reports;
    file.setTransferCallback(countReport, &reports);
    ASSERT_TRUE(file.open(dir.file("r.dat").c_str(), 'r', 0));
    ASSERT_TRUE(file.setAsyncMode(true));
    std::string buffer(bytes, '\0');
    const std::uint64_t before = transfersStarted();

    // In asynchronous mode rawRead returns 1 for a started request, not a byte count.
    EXPECT_EQ(file.rawRead(buffer.data(), bytes), 1u) << "started";
    // Gives the engine time to go on by itself; the counter check after it shows that it does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(transfersStarted(), before + 1) << "the next chunk waits for the yield";
    EXPECT_EQ(reports.calls, 0);
    ASSERT_TRUE(finish(file));
    // 16 full chunks and the 4-byte remainder.
    EXPECT_EQ(transfersStarted(), before + 17);
    EXPECT_EQ(reports.calls, 1) << "once, for the whole request";
    EXPECT_EQ(reports.bytes, bytes);
    EXPECT_EQ(reports.thread, std::this_thread::get_id());
    EXPECT_EQ(file.transferred(), bytes);
    EXPECT_EQ(file.tell(), bytes);
    // The request ends exactly at the file's size without reading past it, so end of file is not
    // set.
    EXPECT_FALSE(file.eof());
    EXPECT_TRUE(buffer == data);
}

// The file is 100000 bytes and the request 200000 bytes, so it uses 64 KiB chunks. The second
// chunk is short (34464 bytes) and the third starts at the end, which sets end of file. The
// callback reports only the bytes that exist.
TEST_P(AsyncNativeFileOnEngine, ReadsPastTheEndStopAtItAndReadsAtItDoNotStart) {
    TempDir dir;
    writeFile(dir.file("e.dat"), pattern(100000));
    AsyncNativeFile file;
    Reports reports;
    file.setTransferCallback(countReport, &reports);
    ASSERT_TRUE(file.open(dir.file("e.dat").c_str(), 'r', 0));
    ASSERT_TRUE(file.setAsyncMode(true));
    std::string buffer(200000, '\0');
    ASSERT_EQ(file.rawRead(buffer.data(), 200000), 1u);
    ASSERT_TRUE(finish(file));
    EXPECT_EQ(reports.calls, 1);
    EXPECT_EQ(reports.bytes, 100000u);
    EXPECT_TRUE(file.eof()) << "the chunk after the short one starts at the end";
    EXPECT_TRUE(buffer.substr(0, 100000) == pattern(100000));

    // Already at the end, so nothing starts, the callback is not called and the file is done at
    // once.
    EXPECT_EQ(file.rawRead(buffer.data(), 10), 0u) << "starts at the end";
    EXPECT_TRUE(file.isDone());
    EXPECT_EQ(reports.calls, 1);
}

TEST_P(AsyncNativeFileOnEngine, WritesExtendTheFileAndLandInPlace) {
    TempDir dir;
    // Opening with 'w' keeps these four bytes, as the final comparison shows.
    writeFile(dir.file("w.dat"), "head");
    AsyncNativeFile file;
    ASSERT_TRUE(file.open(dir.file("w.dat").c_str(), 'w', 0));
    ASSERT_TRUE(file.setAsyncMode(true));
    const std::string data = pattern(300000);
    // Seeks 6 bytes past the 4-byte end; the gap must read back as zeros.
    ASSERT_TRUE(file.seek(10, 's'));
    ASSERT_EQ(file.rawWrite(data.data(), 300000), 1u);
    EXPECT_EQ(file.size(), 300010u) << "extended before the first chunk";
    // The first request is still running, so a second one is refused with 0.
    EXPECT_EQ(file.rawWrite(data.data(), 10), 0u) << "one request at a time";
    ASSERT_TRUE(finish(file));
    EXPECT_EQ(file.transferred(), 300000u);
    ASSERT_TRUE(file.setAsyncMode(false));
    // Back in synchronous mode rawWrite returns the byte count, and the byte lands after the
    // asynchronous data at 300010.
    EXPECT_EQ(file.rawWrite("!", 1), 1u) << "synchronous again";
    file.close();
    EXPECT_TRUE(readFile(dir.file("w.dat")) == std::string("head") + std::string(6, '\0') + data + "!");
}

TEST_P(AsyncNativeFileOnEngine, CancelStopsTheRequestAfterTheChunkInFlight) {
    TempDir dir;
    // 8 MiB / 16 gives 512 KiB chunks, so at most one chunk can be in flight when the cancel
    // comes.
    const std::uint32_t bytes = 8 << 20; // 16 chunks of 512 KiB
    writeFile(dir.file("c.dat"), pattern(bytes));
    AsyncNativeFile file;
    Reports reports;
    file.setTransferCallback(countReport, &reports);
    ASSERT_TRUE(file.open(dir.file("c.dat").c_str(), 'r', 0));
    ASSERT_TRUE(file.setAsyncMode(true));
    std::string buffer(bytes, '\0');
    const std::uint64_t before = transfersStarted();
    ASSERT_EQ(file.rawRead(buffer.data(), bytes), 1u);
    file.cancel();
    ASSERT_TRUE(finish(file));
    EXPECT_EQ(transfersStarted(), before + 1) << "no chunk after the cancel";
    EXPECT_EQ(reports.calls, 1) << "the completion still comes";
    EXPECT_LE(reports.bytes, 512u << 10);
    // The position moves only by what the one chunk actually moved.
    EXPECT_EQ(file.tell(), reports.bytes);

    // The new request starts from the position the cancelled one reached.
    EXPECT_EQ(file.rawRead(buffer.data(), 100), 1u) << "a new request runs normally";
    ASSERT_TRUE(finish(file));
    EXPECT_EQ(reports.calls, 2);
    EXPECT_EQ(reports.bytes, 100u);
}

TEST_P(AsyncNativeFileOnEngine, CloseAndDestructionWaitForTheRequestAndDropItsCompletion) {
    TempDir dir;
    const std::uint32_t bytes = 8 << 20;
    writeFile(dir.file("d.dat"), pattern(bytes));
    Reports reports;
    // Allocated by hand so it can be freed right after the file is gone.
    auto* buffer = static_cast<char*>(std::malloc(bytes));
    {
        AsyncNativeFile file;
        file.setTransferCallback(countReport, &reports);
        ASSERT_TRUE(file.open(dir.file("d.dat").c_str(), 'r', 0));
        ASSERT_TRUE(file.setAsyncMode(true));
        ASSERT_EQ(file.rawRead(buffer, bytes), 1u);
        file.close();
        // close waits for the running chunk, so the file is done right after it.
        EXPECT_TRUE(file.isDone());
        EXPECT_EQ(file.modeFlags() & kModeAsync, 0u) << "closing leaves asynchronous mode";

        // Reopened at once: the old request's completion must not reach the new one.
        ASSERT_TRUE(file.open(dir.file("d.dat").c_str(), 'r', 0));
        ASSERT_TRUE(file.setAsyncMode(true));
        ASSERT_EQ(file.rawRead(buffer, 1000), 1u);
        ASSERT_TRUE(finish(file));
        // A count of one means the cancelled 8 MiB request never called back, even after the
        // reopen.
        EXPECT_EQ(reports.calls, 1);
        EXPECT_EQ(reports.bytes, 1000u);

        // Left running on purpose; the file's destructor must wait for it and drop its completion.
        ASSERT_EQ(file.rawRead(buffer, bytes), 1u);
    }                  // destroyed while running
    std::free(buffer); // the sanitizers would see a late write into it
    // About 20 ms of alertable yields give any stray completion a chance to run and be counted.
    for (int i = 0; i < 20; ++i) {
        platform::yieldAlertable();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(reports.calls, 1);
}

// The callback deletes the stream itself, so nothing in the stream may be touched after the
// callback returns.
TEST_P(AsyncNativeFileOnEngine, TheTransferCallbackMayCloseTheStream) {
    TempDir dir;
    writeFile(dir.file("k.dat"), pattern(1000));
    auto* file = new AsyncNativeFile();
    ASSERT_NE(file, nullptr);
    bool deleted = false;
    file->setTransferCallback(
        [](Stream& stream, std::uint32_t, void* data) {
            // The flag lives outside the stream, so writing it after the delete touches no freed
            // memory.
            delete &stream;
            *static_cast<bool*>(data) = true;
        },
        &deleted);
    ASSERT_TRUE(file->open(dir.file("k.dat").c_str(), 'r', 0));
    ASSERT_TRUE(file->setAsyncMode(true));
    char buffer[1000];
    ASSERT_EQ(file->rawRead(buffer, 1000), 1u);
    // Waited for by the clock: a short sleep may take no time at all (under Wine it does).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!deleted && std::chrono::steady_clock::now() < deadline) {
        platform::yieldAlertable();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_TRUE(deleted); // and, under the sanitizers, nothing touched the stream afterwards
}

// The main thread only blocks in join and never yields, so the completion can run only on the
// worker thread that issued the request.
TEST_P(AsyncNativeFileOnEngine, RequestsOfAnotherThreadCompleteOnlyThere) {
    TempDir dir;
    writeFile(dir.file("t.dat"), pattern(300000));
    Reports reports;
    std::thread::id issuer;
    std::thread worker([&] {
        issuer = std::this_thread::get_id();
        AsyncNativeFile file;
        file.setTransferCallback(countReport, &reports);
        ASSERT_TRUE(file.open(dir.file("t.dat").c_str(), 'r', 0));
        ASSERT_TRUE(file.setAsyncMode(true));
        std::string buffer(300000, '\0');
        ASSERT_EQ(file.rawRead(buffer.data(), 300000), 1u);
        // The sleep leaves time for a completion to reach some other thread if it could.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(finish(file));
        EXPECT_TRUE(buffer == pattern(300000));
    });
    worker.join();
    EXPECT_EQ(reports.calls, 1);
    EXPECT_EQ(reports.thread, issuer);
}

// Names the instances after the engine, so test names end in Ring or WorkerThread.
INSTANTIATE_TEST_SUITE_P(Engines, AsyncNativeFileOnEngine,
                         ::testing::Values(AsyncIoEngine::Ring, AsyncIoEngine::WorkerThread),
                         [](const ::testing::TestParamInfo<AsyncIoEngine>& info) {
                             return info.param == AsyncIoEngine::Ring ? "Ring" : "WorkerThread";
                         });

TEST(AsyncNativeFile, WithoutAsyncModeTransfersAreSynchronous) {
    TempDir dir;
    writeFile(dir.file("s.dat"), "synchronous");
    AsyncNativeFile file;
    // A closed file reports no bytes transferred.
    EXPECT_EQ(file.transferred(), 0u) << "closed";
    ASSERT_TRUE(file.open(dir.file("s.dat").c_str(), 'r', 0));
    char buffer[32];
    // Without asynchronous mode rawRead returns the byte count, here 11 for the 11-byte file, not
    // 1.
    EXPECT_EQ(file.rawRead(buffer, 32), 11u);
    EXPECT_TRUE(file.isDone());
    file.wait(); // returns: the ready query always answers true
}
