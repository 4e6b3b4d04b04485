#pragma once
// The fixture of the one-file disk tests: a small disk with a module and a sampled song.

#include "diskTestSupport.h"

class OneFileDiskTest : public tooltest::DiskToolTest {
  protected:
    // bg.bmp, music/song.mod, music/sub/quiet.wav and disk.yaml, whose second song names its
    // file with a backslash and whose third plays the first one's file again.
    void writeSmallDisk() {
        write("bg.bmp", tooltest::bmpImage(3));
        write("music/song.mod", tooltest::moduleSong());
        write("music/sub/quiet.wav", tooltest::waveSong());
        write("disk.yaml", R"(title: One file
songs:
  - {file: song.mod, title: First}
  - {file: 'sub\quiet.wav', title: Second, stream: true}
  - {file: song.mod, title: Again}
images: [bg.bmp]
)");
    }
};
