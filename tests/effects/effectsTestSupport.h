/*
 * Each helper here builds one kind of input for an effect test. RecordBytes encodes record fields,
 * and ByteReader serves those bytes to a RecordReader from memory. TestArchive writes entries into
 * a deflated ZIP in a temporary directory, then reopens it for reading. SceneFixture gives one
 * layer on a fresh DiskState. RecordingEffect appends each draw and each teardown to an EffectLog
 * that it shares with the test.
 */
#pragma once
// Shared pieces of the effect tests: configuration bytes behind a RecordReader, an archive of
// images, a scene with one layer, and an effect that logs what is asked of it.

#include "effects/DiskState.h"
#include "effects/Effect.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "tests/support/temporaryFiles.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace effectstest {

// A PNG of width × height pixels (0xAARRGGBB, top row first).
std::vector<std::uint8_t> pngOf(int width, int height, const std::vector<std::uint32_t>& pixels);
inline std::vector<std::uint8_t> solidPng(int width, int height, std::uint32_t argb) {
    // The pixel count is computed in int before the size_t conversion; a 2 × 3 image gets six
    // copies of `argb`.
    return pngOf(width, height, std::vector<std::uint32_t>(std::size_t(width * height), argb));
}

// Little-endian configuration fields, appended in order.
struct RecordBytes {
    RecordBytes& i32(std::int32_t value) {
        // The least significant byte goes first, so i32(0x01020304) appends 04 03 02 01. Negative
        // values pass through uint32_t, so i32(-1) appends four 0xFF bytes.
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((std::uint32_t(value) >> shift) & 0xFF);
        return *this;
    }
    RecordBytes& f32(float value) {
        std::int32_t bits;
        // memcpy copies the float's bit pattern, so f32(1.0f) appends the bytes of 0x3F800000: 00
        // 00 80 3F.
        std::memcpy(&bits, &value, sizeof bits);
        return i32(bits);
    }
    std::string bytes;
};

// A RecordReader for "musicdisk.cfg" over bytes in memory.
class ByteReader {
  public:
    explicit ByteReader(std::string bytes) : bytes_(std::move(bytes)) {
        // The stream reads straight from bytes_'s buffer, so the moved-in string must stay alive
        // and unchanged as long as the stream is open.
        EXPECT_TRUE(stream_.openPointer(bytes_.c_str(), bytes_.size()));
    }
    ~ByteReader() { stream_.close(); }
    effects::RecordReader reader{stream_, "musicdisk.cfg"};
    vfs::Stream& stream() { return stream_; }

  private:
    std::string bytes_;
    vfs::MemoryStream stream_;
};

// A ZIP archive of the given entries in a temporary directory, open for reading.
class TestArchive {
  public:
    using Entry = std::pair<std::string, std::vector<std::uint8_t>>;
    explicit TestArchive(const std::vector<Entry>& entries) {
        directory_ = testsupport::makeTemporaryDirectory("effectstest");
        // With no directory, the archive is never opened and directory_ stays empty, so the
        // destructor skips the removal.
        if (directory_.empty()) {
            ADD_FAILURE() << "no temporary directory";
            return;
        }
        const std::string path = directory_ + "/disk.mdp";
        vfs::ZipArchive writer;
        EXPECT_TRUE(writer.create(path.c_str()));
        for (const Entry& entry : entries)
            EXPECT_TRUE(
                writer.addMemory(entry.second.empty() ? static_cast<const void*>("") : entry.second.data(),
                                 entry.second.size(), entry.first.c_str(), vfs::kZipAddDeflated, 0));
        writer.close();
        // The writer must be closed before the same path is reopened with mode 'r'.
        EXPECT_TRUE(archive.open(path.c_str(), 'r'));
    }
    ~TestArchive() {
        archive.close();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing in a destructor.
        if (!directory_.empty())
            std::filesystem::remove_all(directory_, ignored);
    }
    vfs::ZipArchive archive;

  private:
    std::string directory_;
};

struct SceneFixture {
    explicit SceneFixture(host::gfx::Device* device = nullptr)
        : scene(disk, device), layer(scene.addLayer()) {}
    effects::DiskState disk;
    effects::Scene scene;
    effects::Layer* layer;
};

// Draw calls and teardown events of RecordingEffects, in order.
struct EffectLog {
    struct DrawCall {
        int effect;
        std::int32_t elapsed, remaining, globalTime;
        // The defaulted equality lets a test compare the whole draws vector with an expected one.
        bool operator==(const DrawCall&) const = default;
    };
    std::vector<DrawCall> draws;
    std::vector<std::string> events; // "release 0", "destroy 0", ...
};

class RecordingEffect final : public effects::Effect {
  public:
    RecordingEffect(effects::Layer* layer, EffectLog& log, int id)
        : Effect(nullptr, layer), log_(log), id_(id) {}
    ~RecordingEffect() override { log_.events.push_back("destroy " + std::to_string(id_)); }

    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override {
        log_.draws.push_back({id_, elapsed, remaining, globalTime});
        drawn.fetch_add(1);
    }
    void Rebuild() override {
        ++rebuilds;
        // Stores what isBusy() reports at the moment of the rebuild, so a test can check it
        // afterwards.
        busyDuringRebuild = isBusy();
    }
    void ReleaseDeviceObjects() override { log_.events.push_back("release " + std::to_string(id_)); }
    [[nodiscard]] std::int32_t GetTypeCode() const override { return effects::kImageEffect; }

    // Writes the inherited placement fields directly, without loading a record.
    void place(float x, float y, float width, float height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }

    std::atomic<int> drawn{0};
    int rebuilds = 0;
    bool busyDuringRebuild = false;

  private:
    EffectLog& log_;
    int id_;
};

} // namespace effectstest
