// Asynchronous transfers on Linux's io_uring: a read the ring waits on, cancelled.

#include "host/os/AsyncIo.h"

#include "host/os/AlertQueue.h"
#include "host/os/fileSystem.h"
#include "asyncIoTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using namespace host::os;

using asynciotest::Outcome;
using asynciotest::record;
using asynciotest::yieldUntilCalled;

// Saves the current engine so the last line can restore it. A false return from setAsyncIoEngine
// means the ring engine cannot be chosen here, so the test skips rather than fails.
TEST(AsyncIo, CancellingAReadTheRingIsWaitingOnReportsItCancelled) {
    const AsyncIoEngine saved = asyncIoEngine();
    if (!setAsyncIoEngine(AsyncIoEngine::Ring))
        GTEST_SKIP() << "io_uring is not allowed here";
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const FileOwner readEnd(ends[0]);
    const FileOwner writeEnd(ends[1]);
    char buffer[16];
    Outcome outcome;
    AsyncFileRequest* request = AsyncFileRequest::create(record, &outcome);
    ASSERT_NE(request, nullptr);

    // An empty pipe never delivers: only the cancel can end this read.
    ASSERT_TRUE(request->submit(readEnd.get(), false, buffer, sizeof buffer, 0));
    // The 10 ms sleep gives the submitted read time to be waiting in the ring before busy() is
    // checked and the cancel is issued.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(request->busy());
    request->cancel();
    // waitIdle returns once the request is idle, but the completion routine runs only inside the
    // runAlertable calls that yieldUntilCalled makes. That is why outcome is read only after it.
    request->waitIdle();
    yieldUntilCalled(outcome);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, ECANCELED);
    request->release();
    static_cast<void>(setAsyncIoEngine(saved));
}

} // namespace
