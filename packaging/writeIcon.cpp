// Writes the program's icon as a PNG of the given size, for the desktop entry:
//   write_icon SIZE FILE.png

#include "host/window/Window.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fputs("usage: write_icon SIZE FILE.png (SIZE from 16 to 1024)\n", stderr);
        return 1;
    }
    std::vector<unsigned char> rgba(std::size_t(size) * std::size_t(size) * 4);
    host::window::detail::drawIcon(size, rgba.data());
    if (!stbi_write_png(argv[2], size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "write_icon: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
