#pragma once
// The subcommands of mdtool. Each gets the arguments after its name, already counted against its
// table row, and returns the process's exit code: 0 on success, 1 on failure (after a message on
// standard error).

#include <span>

namespace tools {

using Arguments = std::span<char* const>;

// mdtool ls ARCHIVE: one line per entry with method, sizes, CRC-32 and name.
int listEntries(Arguments arguments);
// mdtool cat ARCHIVE ENTRY: the entry's bytes, inflated, on standard output.
int catEntry(Arguments arguments);
// mdtool add ARCHIVE FILE [NAME]: appends a file, deflated; creates the archive when missing.
int addEntry(Arguments arguments);
// mdtool probe FILE...: for each file, what the audio engine sees (module or stream, format,
// channels, rate, length), then the whole file decoded and the speed as a multiple of real time.
int probeFiles(Arguments arguments);
// mdtool build DISK.yaml -o OUT [--player PATH] [--single-file]: OUT.mdp, the songs in music/
// beside it and the player as OUT, from a YAML description (docs/disk-format.md); with
// --single-file only OUT, the player with the archive and the songs appended.
int buildDisk(Arguments arguments);
// mdtool pack DISK -o OUT [--player PATH]: a disk released as one file (the player with the
// archive and the songs appended) from a disk folder or archive.
int packDisk(Arguments arguments);
// mdtool dump ARCHIVE -o DIR: DIR/disk.yaml and the files it names; building it gives the same
// musicdisk.cfg byte for byte.
int dumpDisk(Arguments arguments);
// mdtool check ARCHIVE | DISK.yaml: errors and warnings with where they are; 1 when there is an error.
int checkDiskContent(Arguments arguments);

// mdtool render ARCHIVE --time T [--song N] [--size WxH] [--frames K --every DT] -o FRAME.png:
// frames drawn off screen as the player would show them, as PNG pictures (FRAME-000.png... for a
// sequence).
int renderFrames(Arguments arguments);

} // namespace tools
