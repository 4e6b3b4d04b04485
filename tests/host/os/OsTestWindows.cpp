// host/os on Windows: what the Win32 back ends must answer as the POSIX ones do (file pointer
// untouched by positioned transfers, share modes as exclusive opens, errno values, views that
// stop a cut) and what only Windows has (drive paths, backslashes, the C runtime's environment).

#include "host/os/AlertQueue.h"
#include "host/os/AsyncIo.h"
#include "host/os/PrivateHeap.h"
#include "host/os/clock.h"
#include "host/os/fileSystem.h"
#include "host/os/pathStatus.h"
#include "host/os/process.h"

#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

using host::os::FileAccess;
using host::os::FileCreation;
using host::os::FileOpenOptions;
using host::os::FileOwner;
using host::os::FileTransfer;

// A fresh folder of the test's own, removed with everything in it at the end.
struct ScratchDir {
    ScratchDir() : path(testsupport::makeTemporaryDirectory("ostest")) {}
    // Errors from remove_all go to an ignored error_code, so a folder still in use cannot make the
    // destructor throw. An empty path means no folder was made.
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    // A path inside the folder, with a backslash as Windows programs write them.
    [[nodiscard]] std::string file(const char* name) const { return path + "\\" + name; }
    std::string path;
};

// Binary mode stops the C runtime from turning newlines into CR LF, so file sizes match the string
// lengths the tests check.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

FileOpenOptions readWrite() {
    FileOpenOptions options;
    options.access = FileAccess::ReadWrite;
    return options;
}

FileOpenOptions createOrTruncate() {
    FileOpenOptions options = readWrite();
    options.creation = FileCreation::CreateOrTruncate;
    return options;
}

// Starts at UINT64_MAX, so a failed fileOffset call, already flagged by EXPECT_TRUE, also shows up
// as a wrong offset in the caller's check.
std::uint64_t offsetOf(const FileOwner& file) {
    std::uint64_t offset = UINT64_MAX;
    EXPECT_TRUE(host::os::fileOffset(file.get(), offset));
    return offset;
}

TEST(WindowsFileSystem, PositionedTransfersLeaveTheFilePointerAlone) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("positioned.dat");
    writeText(path, "0123456789");
    const FileOwner file = host::os::openFile(path.c_str(), readWrite());
    ASSERT_TRUE(file);
    char buffer[16] = {};

    // A 4-byte readAt at offset 3 of "0123456789" yields "3456", and the pointer stays at 0.
    FileTransfer transfer = host::os::readAt(file.get(), buffer, 4, 3);
    EXPECT_EQ(std::string(buffer, transfer.bytes), "3456");
    EXPECT_EQ(offsetOf(file), 0u) << "readAt";
    // Writes 2 bytes at offset 12, past the 10-byte file. Only the byte count and the untouched
    // pointer are checked.
    transfer = host::os::writeAt(file.get(), "XY", 2, 12);
    EXPECT_EQ(transfer.bytes, 2u);
    EXPECT_EQ(offsetOf(file), 0u) << "writeAt";

    // readHere starts from the pointer, still 0 after both positioned calls, so it reads "01" and
    // leaves the pointer at 2.
    transfer = host::os::readHere(file.get(), buffer, 2);
    EXPECT_EQ(std::string(buffer, transfer.bytes), "01");
    EXPECT_EQ(offsetOf(file), 2u) << "readHere moves the pointer past what it read";
    ASSERT_TRUE(host::os::setFileOffset(file.get(), 5));
    EXPECT_EQ(host::os::writeHere(file.get(), "ab", 2).bytes, 2u);
    EXPECT_EQ(offsetOf(file), 7u) << "writeHere moves the pointer past what it wrote";

    // Shrinking the file to 3 bytes leaves the pointer at 7, past the new end: size and pointer
    // move independently.
    ASSERT_TRUE(host::os::setFileSize(file.get(), 3));
    EXPECT_EQ(offsetOf(file), 7u) << "setFileSize";
    std::uint64_t bytes = 0;
    ASSERT_TRUE(host::os::fileSize(file.get(), bytes));
    EXPECT_EQ(bytes, 3u);

    // Moving the copy's pointer to 1 is seen through the original handle, so both name one open
    // file.
    const FileOwner copy = host::os::duplicateFile(file.get());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(host::os::setFileOffset(copy.get(), 1));
    EXPECT_EQ(offsetOf(file), 1u) << "a duplicate shares the open file and its pointer";
}

TEST(WindowsFileSystem, ReadsStopAtTheEndAndReportItWhenNothingWasRead) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("short.dat");
    writeText(path, "0123456789");
    const FileOwner file = host::os::openFile(path.c_str(), FileOpenOptions{});
    ASSERT_TRUE(file);
    char buffer[16];
    struct Case {
        std::uint64_t offset;
        std::uint32_t bytes;
        bool endOfFile;
    };
    // Three reads of up to 8 bytes from the 10-byte file. At offset 6 only 4 bytes remain and
    // endOfFile stays false. At 10, and far past at 1000, nothing is read and endOfFile is set.
    // error is 0 in every case.
    for (const Case& item : {Case{6, 4, false}, Case{10, 0, true}, Case{1000, 0, true}}) {
        const FileTransfer transfer = host::os::readAt(file.get(), buffer, 8, item.offset);
        EXPECT_EQ(transfer.bytes, item.bytes) << "at " << item.offset;
        EXPECT_EQ(transfer.error, 0) << "at " << item.offset;
        EXPECT_EQ(transfer.endOfFile, item.endOfFile) << "at " << item.offset;
    }
}

TEST(WindowsFileSystem, ExclusiveOpensKeepOthersOutAndTheFileWhole) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("shared.dat");
    writeText(path, "hello");
    FileOpenOptions exclusive;
    exclusive.exclusive = true;
    {
        // Two shared opens both succeed, after which an exclusive open fails with EWOULDBLOCK. The
        // block closes both handles before the next one starts.
        const FileOwner first = host::os::openFile(path.c_str(), FileOpenOptions{});
        const FileOwner second = host::os::openFile(path.c_str(), FileOpenOptions{});
        EXPECT_TRUE(first && second) << "shared opens coexist";
        errno = 0;
        EXPECT_FALSE(host::os::openFile(path.c_str(), exclusive));
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    {
        // While the file is held exclusively, even a plain open is refused. The create-or-truncate
        // open is refused too, and the size check after the block shows it cut nothing.
        const FileOwner holder = host::os::openFile(path.c_str(), exclusive);
        ASSERT_TRUE(holder);
        errno = 0;
        EXPECT_FALSE(host::os::openFile(path.c_str(), FileOpenOptions{}));
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(host::os::openFile(path.c_str(), createOrTruncate()));
    }
    EXPECT_EQ(host::os::queryPath(path.c_str()).bytes, 5u) << "the refused open did not cut the file";
}

TEST(WindowsFileSystem, FailuresLeaveTheirReasonInErrno) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    struct Case {
        std::string path;
        int error;
    };
    // The cases are a missing file, the folder itself, and a path that is not UTF-8, each paired
    // with the errno openFile must leave.
    for (const Case& item :
         {Case{dir.file("missing"), ENOENT}, Case{dir.path, EISDIR}, Case{"\xff\xfe not UTF-8", EINVAL}}) {
        errno = 0;
        EXPECT_FALSE(host::os::openFile(item.path.c_str(), FileOpenOptions{})) << item.path;
        EXPECT_EQ(errno, item.error) << item.path;
    }
    errno = 0;
    EXPECT_FALSE(host::os::removeFile(dir.file("missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST(WindowsFileSystem, ViewsOutliveTheirHandleAndStopCutsIntoThem) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("mapped.dat");
    const std::uint64_t alignment = host::os::viewAlignment();
    // Two alignments plus 100 bytes, with 'W' at the first aligned offset, so a view starting
    // there can be checked by its first byte.
    std::string content(std::size_t(2 * alignment + 100), 'v');
    content[std::size_t(alignment)] = 'W';
    writeText(path, content);
    FileOwner reader = host::os::openFile(path.c_str(), FileOpenOptions{});
    ASSERT_TRUE(reader);
    // An offset that is not a multiple of viewAlignment, or one beyond the file's size, gives
    // nullptr.
    EXPECT_EQ(host::os::mapFileView(reader.get(), 1, 0), nullptr) << "unaligned";
    EXPECT_EQ(host::os::mapFileView(reader.get(), 0, 3 * alignment), nullptr) << "past the end";
    const auto* view = static_cast<const char*>(host::os::mapFileView(reader.get(), alignment, 0));
    ASSERT_NE(view, nullptr);
    // The handle is closed before reading through the view, which shows the mapping outlives it.
    reader.reset();
    EXPECT_EQ(view[0], 'W');
    // A length of 0 maps to the end of the file. From offset alignment the view holds alignment +
    // 100 bytes, so index alignment + 99 is the file's last byte.
    EXPECT_EQ(view[alignment + 99], 'v') << "the view reaches the end of the file";

    errno = 0;
    EXPECT_FALSE(host::os::openFile(path.c_str(), createOrTruncate()));
    EXPECT_EQ(errno, EBUSY);
    const FileOwner writer = host::os::openFile(path.c_str(), readWrite());
    ASSERT_TRUE(writer);
    errno = 0;
    // Shrinking to alignment + 5 would cut into the view that starts at alignment, so it fails
    // with EBUSY. Growing to 3 * alignment is allowed.
    EXPECT_FALSE(host::os::setFileSize(writer.get(), alignment + 5));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_TRUE(host::os::setFileSize(writer.get(), 3 * alignment)) << "growing never reaches a view";

    EXPECT_TRUE(host::os::unmapFileView(view));
    // A second unmap of the same address fails. With no view left, cutting the file to 0 then
    // succeeds.
    EXPECT_FALSE(host::os::unmapFileView(view));
    EXPECT_TRUE(host::os::setFileSize(writer.get(), 0));
}

TEST(WindowsPathStatus, FollowsTheFileWhateverTheSeparatorsAndSaysWhatItIs) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("status.dat");
    writeText(path, "12345");
    writeText(dir.file("other.dat"), "x");
    const host::os::PathStatus status = host::os::queryPath(path.c_str());
    EXPECT_TRUE(status.exists && status.isRegularFile && !status.isDirectory);
    EXPECT_EQ(status.bytes, 5u);
    EXPECT_TRUE(status.readable() && status.writable());
    // The same file named with a forward slash gives the same identity, while a different file
    // gives a different one.
    EXPECT_EQ(host::os::queryPath((dir.path + "/status.dat").c_str()).identity, status.identity);
    EXPECT_NE(host::os::queryPath(dir.file("other.dat").c_str()).identity, status.identity);

    const host::os::PathStatus folder = host::os::queryPath(dir.path.c_str());
    EXPECT_TRUE(folder.exists && folder.isDirectory && !folder.isRegularFile);
    EXPECT_EQ(host::os::queryPath(dir.file("missing").c_str()).error, ENOENT);
    EXPECT_EQ(host::os::queryPath((dir.file("missing") + "\\deeper").c_str()).error, ENOENT);

    FileOpenOptions exclusive;
    exclusive.exclusive = true;
    const FileOwner holder = host::os::openFile(path.c_str(), exclusive);
    ASSERT_TRUE(holder);
    // readable() is about permission, so a file held exclusively by another open still counts as
    // readable.
    EXPECT_TRUE(host::os::queryPath(path.c_str()).readable()) << "held elsewhere is not forbidden";
}

TEST(WindowsProcess, AnswersInUtf8FromTheWideCalls) {
    // The block must end in a NUL, and its first string, argument 0, must end in ".exe".
    const std::string block = host::os::argumentBlock();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.back(), '\0');
    char path[4096];
    const std::size_t length = host::os::executablePath(path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path, length).substr(length - 4), ".exe");
    EXPECT_EQ(block.find(".exe"), std::strlen(block.c_str()) - 4) << "argument 0 names the program";
    // A 5-byte buffer takes 4 characters plus the terminator. The return value is the 4 characters
    // copied, which match the path's first 4.
    char cut[5];
    EXPECT_EQ(host::os::executablePath(cut, sizeof cut), 4u);
    EXPECT_EQ(std::string(cut), std::string(path, 4));

    char directory[4096];
    ASSERT_TRUE(host::os::currentDirectory(directory, sizeof directory));
    EXPECT_EQ(std::filesystem::path(directory), std::filesystem::current_path());
    EXPECT_FALSE(host::os::currentDirectory(directory, 2)) << "does not fit";
    EXPECT_NE(host::os::executableBase(), nullptr);
    ASSERT_NE(host::os::environmentVector(), nullptr);
}

TEST(WindowsClock, AdvancesInNanoseconds) {
    const std::uint64_t before = host::os::monotonicNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t elapsed = host::os::monotonicNanoseconds() - before;
    // The lower bound is 15 ms for a 20 ms sleep and the upper bound is 5 seconds, so only gross
    // unit errors fail.
    EXPECT_GE(elapsed, 15'000'000u);
    EXPECT_LT(elapsed, 5'000'000'000u);
}

TEST(WindowsPrivateHeap, KnowsTheRealSizeOfItsBlocksAndTheMachinesMemory) {
    host::os::PrivateHeap heap;
    void* block = heap.alloc(100);
    ASSERT_NE(block, nullptr);
    // Resizing a 100-byte block to 100 must return the same block. validate and compact must then
    // report success on a heap that is in use.
    EXPECT_EQ(heap.resizeInPlace(block, 100), block);
    EXPECT_TRUE(heap.validate());
    EXPECT_TRUE(heap.compact());
    const host::os::MemoryStatus memory = host::os::queryMemoryStatus();
    EXPECT_GT(memory.totalBytes, 0u);
    EXPECT_LE(memory.availableBytes, memory.totalBytes);
}

// Filled in by deliver on the thread that runs the completion, so the test can check which thread
// that was.
struct Delivery {
    int calls = 0;
    int error = -1;
    std::uint32_t bytes = 0;
    std::thread::id thread;
};

void deliver(void* owner, int error, std::uint32_t bytes) {
    auto* delivery = static_cast<Delivery*>(owner);
    ++delivery->calls;
    delivery->error = error;
    delivery->bytes = bytes;
    delivery->thread = std::this_thread::get_id();
}

TEST(WindowsAsyncIo, TheWorkerReadsAtOffsetsAndDeliversInTheIssuersYield) {
    // Without the ring, requests go through the worker this test exercises.
    EXPECT_FALSE(host::os::ringAvailable());
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.file("async.dat");
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    writeText(path, content);
    const FileOwner file = host::os::openFile(path.c_str(), FileOpenOptions{});
    ASSERT_TRUE(file);
    Delivery delivery;
    host::os::AsyncFileRequest* request = host::os::AsyncFileRequest::create(deliver, &delivery);
    ASSERT_NE(request, nullptr);
    std::string buffer(90000, '\0');

    // Reads 90000 bytes at offset 5000. waitIdle returns with the transfer done, yet deliver does
    // not run until runAlertable is called on this thread.
    ASSERT_TRUE(request->submit(file.get(), false, buffer.data(), 90000, 5000));
    request->waitIdle();
    EXPECT_EQ(delivery.calls, 0) << "not before the alertable yield";
    host::os::runAlertable();
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_EQ(delivery.error, 0);
    EXPECT_EQ(delivery.bytes, 90000u);
    EXPECT_EQ(delivery.thread, std::this_thread::get_id());
    EXPECT_EQ(buffer, content.substr(5000, 90000));

    // Asks for 100 bytes at offset 199950 of a 200000-byte file. Only 50 remain, so bytes is 50.
    ASSERT_TRUE(request->submit(file.get(), false, buffer.data(), 100, 199950));
    request->waitIdle();
    host::os::runAlertable();
    EXPECT_EQ(delivery.bytes, 50u) << "a read across the end stops there";
    request->release();
}

} // namespace
