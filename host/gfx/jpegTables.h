#pragma once
// host/gfx: jpegTables
//
// PLATFORM:     part of the image decoding behind D3DX's texture-from-file functions (images.cpp).
// BUILT ON:     nothing; it reads the bytes alone, before stb_image's JPEG decoder sees them.
// LIMITATIONS:  the stb_image of Debian's libstb-dev copies a Huffman table segment's code counts
//               into fixed arrays of 256 symbols without checking their sum; this screen refuses
//               such files first. It walks the markers the way that decoder does (segments, the
//               entropy-coded data of each scan up to its next marker, the end of image), so it
//               judges exactly the table segments the decoder would read.
// LEAVES OUT:   everything else about a JPEG file: what the decoder checks itself stays with it.

#include <cstddef>

namespace host::gfx {

// False when `data` is a JPEG file with a Huffman table segment declaring more than 256 codes in
// one table; true for every other file, JPEG or not.
[[nodiscard]] bool jpegHuffmanTablesFit(const unsigned char* data, std::size_t size);

} // namespace host::gfx
