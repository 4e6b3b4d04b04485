/*
 * Tests asynchronous file reads and writes through AsyncFileRequest on both engines, the ring and
 * the worker thread, each test run once per engine. A request is made with a completion routine
 * and its context; submit starts one transfer at an offset, busy and waitIdle report whether it is
 * still running, and the routine is delivered only inside runAlertable on the submitting thread.
 * The tests check that delivery, offsets, short reads, end of file and errors, one transfer per
 * request at a time, release during a transfer, requests on several threads at once, and
 * cancellation of a transfer the worker has not started.
 */
#include "host/os/AsyncIo.h"

#include "host/os/AlertQueue.h"
#include "host/os/fileSystem.h"
#include "asyncIoTestSupport.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace host::os;

// A file of `bytes` bytes whose byte i is i * 7 mod 251, in a directory removed at the end.
class TempFile {
  public:
    // Byte i is i × 7 mod 251; for example byte 40 is 280 mod 251 = 29, so reads at the wrong
    // offset show up as wrong content.
    explicit TempFile(std::size_t bytes) {
        directory_ = testsupport::makeTemporaryDirectory("asyncio");
        path_ = directory_ + "/data";
        content.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            content[i] = char(i * 7 % 251);
        // The content is written synchronously before any test opens the file again through open.
        FileOwner file(openFile(path_.c_str(), {FileAccess::ReadWrite, FileCreation::CreateOrTruncate}));
        EXPECT_EQ(writeAt(file.get(), content.data(), std::uint32_t(bytes), 0).bytes, bytes);
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    [[nodiscard]] FileOwner open(FileAccess access = FileAccess::ReadWrite) const {
        return openFile(path_.c_str(), {access});
    }

    std::string content;

  private:
    std::string directory_;
    std::string path_;
};

using asynciotest::Outcome;
using asynciotest::record;
using asynciotest::yieldUntilCalled;

// Runs each test on one engine and puts the previous choice back.
class AsyncIoOnEngine : public ::testing::TestWithParam<AsyncIoEngine> {
  protected:
    // The previous engine is saved first so TearDown can restore it even when the chosen one is
    // refused and the test is skipped.
    void SetUp() override {
        saved_ = asyncIoEngine();
        if (!setAsyncIoEngine(GetParam()))
            GTEST_SKIP() << "io_uring is not allowed here";
    }
    void TearDown() override { static_cast<void>(setAsyncIoEngine(saved_)); }

    // Read before and after submit to show the transfer went through the engine under test.
    [[nodiscard]] std::uint64_t transfersOnEngine() const {
        const AsyncIoStatistics counts = asyncIoStatistics();
        return GetParam() == AsyncIoEngine::Ring ? counts.ringTransfers : counts.workerTransfers;
    }

  private:
    AsyncIoEngine saved_ = AsyncIoEngine::WorkerThread;
};

TEST_P(AsyncIoOnEngine, CompletesOnlyOnTheIssuingThreadInsideItsAlertableYield) {
    TempFile file(100000);
    const FileOwner descriptor = file.open(FileAccess::Read);
    std::vector<char> buffer(90000);
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);
    const std::uint64_t before = transfersOnEngine();

    // 5000 + 90000 = 95000 lies inside the 100000-byte file, so the full 90000 bytes are expected.
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer.data(), 90000, 5000));
    EXPECT_EQ(transfersOnEngine(), before + 1) << "ran on the engine asked for";
    // waitIdle returns once the transfer is done, while the routine still waits; another thread's
    // yield runs nothing, so calls stays 0.
    request->waitIdle(); // the data is in; the routine still waits for a yield
    EXPECT_FALSE(request->busy());
    std::thread other([] { EXPECT_EQ(runAlertable(), 0u); });
    other.join();
    EXPECT_EQ(outcome.calls, 0);

    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.bytes, 90000u);
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    EXPECT_EQ(std::string(buffer.data(), 90000), file.content.substr(5000, 90000));
    request->release();
}

TEST_P(AsyncIoOnEngine, WritesAtOffsetsAndReportsShortReadsAndErrors) {
    TempFile file(1000);
    const FileOwner descriptor = file.open();
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);

    char text[] = "written";
    // Writing 7 bytes at 1200 in a 1000-byte file grows it to 1200 + 7 = 1207.
    ASSERT_TRUE(request->submit(descriptor.get(), true, text, 7, 1200));
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.bytes, 7u);
    std::uint64_t size = 0;
    ASSERT_TRUE(fileSize(descriptor.get(), size));
    EXPECT_EQ(size, 1207u);

    char buffer[64] = {};
    outcome = {};
    // 64 bytes asked at 1200 but only 7 exist before 1207, so the count is 7.
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer, 64, 1200));
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.bytes, 7u) << "a read across the end delivers what exists";
    EXPECT_EQ(std::string(buffer, 7), "written");

    outcome = {};
    // Exactly at the end: the routine still runs once, with 0 bytes and no error.
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer, 64, 1207));
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.bytes, 0u) << "at the end: nothing, no error";

    const FileOwner readOnly = file.open(FileAccess::Read);
    outcome = {};
    // The write through a read-only descriptor is accepted by submit; the failure, EBADF, arrives
    // only through the routine.
    ASSERT_TRUE(request->submit(readOnly.get(), true, text, 7, 0));
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.error, EBADF);
    EXPECT_EQ(outcome.bytes, 0u);
    request->release();
}

TEST_P(AsyncIoOnEngine, RefusesASecondTransferUntilTheFirstIsDelivered) {
    TempFile file(4096);
    const FileOwner descriptor = file.open(FileAccess::Read);
    char buffer[4096];
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer, 4096, 0));
    // A request carries one transfer at a time, so this second submit is refused while the first
    // is running.
    EXPECT_FALSE(request->submit(descriptor.get(), false, buffer, 4096, 0)) << "busy";
    request->waitIdle();
    // The transfer is finished but its routine has not run, which still counts as busy for submit.
    EXPECT_FALSE(request->submit(descriptor.get(), false, buffer, 4096, 0)) << "completion not yet delivered";
    yieldUntilCalled(outcome);
    // Once the completion has been delivered, the same request accepts a new transfer.
    EXPECT_TRUE(request->submit(descriptor.get(), false, buffer, 4096, 0));
    request->release();
}

TEST_P(AsyncIoOnEngine, ReleaseWaitsForTheTransferAndDropsItsCompletion) {
    // 4 << 20 is 4194304 bytes, a large read so that release comes while the transfer may still be
    // running.
    TempFile file(4 << 20);
    const FileOwner descriptor = file.open(FileAccess::Read);
    auto* buffer = static_cast<char*>(std::malloc(4 << 20));
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer, 4 << 20, 0));
    // Release waits for the transfer, so the buffer can be freed right after; its completion is
    // dropped, and the later yield runs no routine.
    request->release();
    std::free(buffer); // the engine is done with it: the sanitizers would see a late write
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    runAlertable();
    EXPECT_EQ(outcome.calls, 0);
}

TEST_P(AsyncIoOnEngine, SerialisesManyRequestsFromSeveralThreads) {
    TempFile file(1 << 16);
    const FileOwner descriptor = file.open(FileAccess::Read);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<char> buffer(1024);
            Outcome outcome;
            AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
            for (int i = 0; i < 40 && request; ++i) {
                // Offsets are multiples of 300 below 60000; the largest, 59700, plus 1024 is
                // 60724, still inside the 65536-byte file, so each read is full.
                const std::uint64_t offset = std::uint64_t((t * 40 + i) * 300 % 60000);
                outcome = {};
                // A refused submit counts as wrong and ends this thread's loop; the request is
                // still released below.
                if (!request->submit(descriptor.get(), false, buffer.data(), 1024, offset)) {
                    ++wrong;
                    break;
                }
                yieldUntilCalled(outcome);
                // Each read must complete exactly once, with all 1024 bytes, on its own thread,
                // and match the file at its offset.
                if (outcome.calls != 1 || outcome.bytes != 1024 ||
                    outcome.thread != std::this_thread::get_id() ||
                    std::string(buffer.data(), 1024) != file.content.substr(offset, 1024))
                    ++wrong;
            }
            if (request)
                request->release();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, AsyncIoOnEngine,
                         ::testing::Values(AsyncIoEngine::Ring, AsyncIoEngine::WorkerThread),
                         [](const ::testing::TestParamInfo<AsyncIoEngine>& info) {
                             // Gives the instantiated tests readable suffixes instead of parameter
                             // indices.
                             return info.param == AsyncIoEngine::Ring ? "Ring" : "WorkerThread";
                         });

TEST(AsyncIo, CancellingATransferTheWorkerHasNotStartedReportsItCancelled) {
    const AsyncIoEngine saved = asyncIoEngine();
    ASSERT_TRUE(setAsyncIoEngine(AsyncIoEngine::WorkerThread));
    TempFile file(4096);
    const FileOwner descriptor = file.open(FileAccess::Read);
    char buffer[4096];
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);
    const std::uint64_t cancelledBefore = asyncIoStatistics().cancelled;

    // With the worker held, the transfer stays queued, so cancel reaches it before it starts;
    // afterwards busy is false, the routine still runs once with ECANCELED and 0 bytes, and the
    // cancelled count rises by one.
    holdWorkerThread(true);
    ASSERT_TRUE(request->submit(descriptor.get(), false, buffer, 4096, 0));
    EXPECT_TRUE(request->busy());
    request->cancel();
    holdWorkerThread(false);
    EXPECT_FALSE(request->busy());
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.calls, 1) << "a cancelled transfer still completes";
    EXPECT_EQ(outcome.error, ECANCELED);
    EXPECT_EQ(outcome.bytes, 0u);
    EXPECT_EQ(asyncIoStatistics().cancelled, cancelledBefore + 1);
    request->release();
    static_cast<void>(setAsyncIoEngine(saved));
}

} // namespace
