#pragma once
// host/audio: the numbers callers pass to and get from the engine. They keep the values of the
// audio library the system was designed against, since content stores the loader flags as they
// are and callers compare states and type bits with these values.

#include <cstdint>

namespace host::audio {

// A channel: a loaded module or stream. Never 0; 0 is what failed loads return.
using Handle = std::uint32_t;

// Sample frames per second of everything the engine plays and reports.
inline constexpr std::uint32_t kOutputRate = 44100;
// Bytes of one frame in positions and lengths: 16-bit stereo.
inline constexpr std::uint32_t kBytesPerFrame = 4;

// init() devices.
inline constexpr int kDefaultDevice = -1; // the system's default output
inline constexpr int kNoSoundDevice = 0;  // no output: the silent real-time clock

// channelIsActive() results.
inline constexpr std::uint32_t kActiveStopped = 0; // also: ended, never loaded, freed
inline constexpr std::uint32_t kActivePlaying = 1;
inline constexpr std::uint32_t kActiveStalled = 2; // never reported: files are never late here
inline constexpr std::uint32_t kActivePaused = 3;

// Loader flags of musicLoad and streamCreateFile. Bits not listed are accepted and ignored.
inline constexpr std::uint32_t kSampleLoop = 0x4;           // repeat forever (modules and streams)
inline constexpr std::uint32_t kMusicRamp = 0x200;          // normal volume ramping
inline constexpr std::uint32_t kMusicRampSensitive = 0x400; // sensitive volume ramping
inline constexpr std::uint32_t kMusicPt1Mod = 0x4000;       // ProTracker 1 (Amiga) playback
inline constexpr std::uint32_t kMusicNonInterpolated = 0x10000;
inline constexpr std::uint32_t kMusicPrescan = 0x20000;  // exact length: always done
inline constexpr std::uint32_t kStreamPrescan = 0x20000; // exact length: always done
inline constexpr std::uint32_t kMusicSincInterpolated = 0x800000;

// channelGetInfo() type: this bit marks a stream; tracker modules carry kChannelTypeMusic.
inline constexpr std::uint32_t kChannelTypeStream = 0x10000;
inline constexpr std::uint32_t kChannelTypeMusic = 0x20000;

// channelGetPosition() / channelGetLength() mode: bytes (kBytesPerFrame per frame).
inline constexpr std::uint32_t kPositionBytes = 0;
// What channelGetPosition() and channelGetLength() return on failure.
inline constexpr std::uint64_t kPositionFailed = ~std::uint64_t(0);

// channelGetData() request: 256 float magnitudes of a 512-sample FFT.
inline constexpr std::uint32_t kDataFft512 = 0x80000001;
inline constexpr std::uint32_t kFftSize = 512;
inline constexpr std::uint32_t kFftBins = kFftSize / 2;
// What channelGetData() returns on failure.
inline constexpr std::uint32_t kDataFailed = 0xFFFFFFFF;

} // namespace host::audio
