// Textures from image files in memory: every format the content may use, mip chains, the Ex
// form's arguments, and damaged files.

#include "gfxTestSupport.h"

#include "host/gfx/d3dx.h"
#include "host/gfx/images.h"

// The test writes its own image files; static, so as not to clash with the library's copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace gfxtest;

using Bytes = std::vector<unsigned char>;

// 4 × 2 pixels, distinct colours, the top-right pixel half transparent.
constexpr int kWidth = 4;
constexpr int kHeight = 2;
const std::uint32_t kPixels[kHeight][kWidth] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF},
                                                {0xFF000000, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF}};

void append(void* context, void* data, int size) {
    auto* bytes = static_cast<Bytes*>(context);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// kPixels as R, G, B(, A) bytes.
std::vector<unsigned char> components(int count) {
    std::vector<unsigned char> bytes;
    for (const auto& row : kPixels)
        for (std::uint32_t pixel : row) {
            bytes.push_back(static_cast<unsigned char>(pixel >> 16));
            bytes.push_back(static_cast<unsigned char>(pixel >> 8));
            bytes.push_back(static_cast<unsigned char>(pixel));
            if (count == 4)
                bytes.push_back(static_cast<unsigned char>(pixel >> 24));
        }
    return bytes;
}

Bytes pngFile() {
    Bytes file;
    const auto rgba = components(4);
    stbi_write_png_to_func(append, &file, kWidth, kHeight, 4, rgba.data(), kWidth * 4);
    return file;
}
Bytes bmpFile() {
    Bytes file;
    const auto rgb = components(3);
    stbi_write_bmp_to_func(append, &file, kWidth, kHeight, 3, rgb.data());
    return file;
}
Bytes tgaFile() {
    Bytes file;
    const auto rgb = components(3);
    stbi_write_tga_to_func(append, &file, kWidth, kHeight, 3, rgb.data());
    return file;
}
// JPEG is lossy: a plain 16 × 16 field of one colour comes back within a few levels.
Bytes jpegFile(std::uint32_t colour) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16 * 16; ++i) {
        rgb.push_back(static_cast<unsigned char>(colour >> 16));
        rgb.push_back(static_cast<unsigned char>(colour >> 8));
        rgb.push_back(static_cast<unsigned char>(colour));
    }
    Bytes file;
    stbi_write_jpg_to_func(append, &file, 16, 16, 3, rgb.data(), 95);
    return file;
}

// A 4 × 1 GIF: red, green, blue, white. The LZW stream sends a clear code before every second
// pixel, so that its codes stay 3 bits wide.
Bytes gifFile() {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0xF1, 0, 0};
    const unsigned char palette[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const auto& entry : palette)
        file.insert(file.end(), entry, entry + 3);
    const unsigned char descriptor[] = {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2}; // ..., LZW minimum code size 2
    file.insert(file.end(), descriptor, descriptor + sizeof descriptor);
    const int codes[] = {4, 0, 1, 4, 2, 3, 5}; // clear, 0, 1, clear, 2, 3, end
    std::uint32_t bits = 0;
    int used = 0;
    Bytes data;
    for (int code : codes) {
        bits |= std::uint32_t(code) << used;
        used += 3;
        while (used >= 8) {
            data.push_back(static_cast<unsigned char>(bits));
            bits >>= 8;
            used -= 8;
        }
    }
    if (used > 0)
        data.push_back(static_cast<unsigned char>(bits));
    file.push_back(static_cast<unsigned char>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0);    // end of the image data
    file.push_back(0x3B); // trailer
    return file;
}

class D3dx : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(target.create(8, 8)); }

    // Level `level` of a lockable texture, row by row.
    static std::vector<std::uint32_t> levelPixels(Texture& texture, UINT level) {
        D3DSURFACE_DESC description;
        EXPECT_EQ(texture.GetLevelDesc(level, &description), D3D_OK);
        D3DLOCKED_RECT locked;
        std::vector<std::uint32_t> pixels;
        if (texture.LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return pixels;
        for (UINT y = 0; y < description.Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + description.Width);
        }
        texture.UnlockRect(level);
        return pixels;
    }

    OffscreenDevice target;
};

TEST_F(D3dx, DecodesPngBmpAndTgaExactlyWithAFullMipChain) {
    struct Case {
        const char* name;
        Bytes file;
        D3DXIMAGE_FILEFORMAT format;
        bool alpha;
    } const cases[] = {{"PNG", pngFile(), D3DXIFF_PNG, true},
                       {"BMP", bmpFile(), D3DXIFF_BMP, false},
                       {"TGA", tgaFile(), D3DXIFF_TGA, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = nullptr;
        D3DXIMAGE_INFO info;
        ASSERT_EQ(createTextureFromFileInMemoryEx(target.device, c.file.data(), UINT(c.file.size()),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                  nullptr, &texture),
                  D3D_OK);
        EXPECT_EQ(info.Width, UINT(kWidth));
        EXPECT_EQ(info.Height, UINT(kHeight));
        EXPECT_EQ(info.ImageFileFormat, c.format);
        EXPECT_EQ(info.Format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        ASSERT_EQ(texture->GetLevelCount(), 3u); // 4×2, 2×1, 1×1
        const auto top = levelPixels(*texture, 0);
        ASSERT_EQ(top.size(), std::size_t(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t expected = c.alpha ? kPixels[y][x] : kPixels[y][x] | 0xFF000000u;
                EXPECT_EQ(top[std::size_t(y * kWidth + x)], expected) << x << "," << y;
            }
        // Level 1, left pixel: the mean of red, green, black and grey.
        const auto half = levelPixels(*texture, 1);
        ASSERT_EQ(half.size(), 2u);
        EXPECT_TRUE(
            colorNear(half[0], argb(255, (255 + 128 + 2) / 4, (255 + 128 + 2) / 4, (128 + 2) / 4), 1));
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(D3dx, DecodesJpegAndGif) {
    Texture* texture = nullptr;
    const Bytes jpeg = jpegFile(0xFF3080C0);
    ASSERT_EQ(createTextureFromFileInMemory(target.device, jpeg.data(), UINT(jpeg.size()), &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u); // 16×16 down to 1×1
    for (std::uint32_t pixel : levelPixels(*texture, 0))
        ASSERT_TRUE(colorNear(pixel, 0xFF3080C0, 3));
    texture->Release();

    const Bytes gif = gifFile();
    D3DXIMAGE_INFO info;
    ASSERT_EQ(createTextureFromFileInMemoryEx(target.device, gif.data(), UINT(gif.size()), 0, 0, 1, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              &info, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_GIF);
    const auto pixels = levelPixels(*texture, 0);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    texture->Release();
}

TEST_F(D3dx, DefaultPoolTexturesFromFilesAreDrawnAsDecoded) {
    // As the texture cache loads the disk's images: default pool, full chain.
    const Bytes png = pngFile();
    Texture* texture = nullptr;
    ASSERT_EQ(createTextureFromFileInMemoryEx(target.device, png.data(), UINT(png.size()), D3DX_DEFAULT,
                                              D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                              D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                              &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    Device& device = *target.device;
    target.applyApplicationStates();
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    setTextureStages(device, false);
    VertexBuffer* quad = nullptr;
    ASSERT_EQ(device.CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexturedFvf, D3DPOOL_MANAGED, &quad),
              D3D_OK);
    drawQuad(device, *quad, texture, -1, 1, 1, -1, 0xFFFFFFFF); // 8×8 pixels: 2×4 per texel
    ASSERT_EQ(device.Present(), D3D_OK);
    const auto frame = target.frame();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(target.pixel(frame, x * 2, y * 4), kPixels[y][x] | 0xFF000000u) << x << "," << y;
    quad->Release();
    texture->Release();
}

TEST_F(D3dx, ExFormAppliesTheColourKeyAndResizes) {
    const Bytes bmp = bmpFile();
    Texture* texture = nullptr;
    D3DXIMAGE_INFO info;
    // Opaque black becomes transparent black, which needs an alpha channel.
    ASSERT_EQ(createTextureFromFileInMemoryEx(target.device, bmp.data(), UINT(bmp.size()), 0, 0, 1, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                              0xFF000000, &info, nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC description;
    ASSERT_EQ(texture->GetLevelDesc(0, &description), D3D_OK);
    EXPECT_EQ(description.Format, D3DFMT_A8R8G8B8);
    auto pixels = levelPixels(*texture, 0);
    EXPECT_EQ(pixels[kWidth + 0], 0u);
    EXPECT_EQ(pixels[kWidth + 1], 0xFF808080u);
    texture->Release();

    // An explicit size stretches the image; the information still gives the file's size.
    ASSERT_EQ(createTextureFromFileInMemoryEx(target.device, bmp.data(), UINT(bmp.size()), 8, 4, 1, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                              D3DX_DEFAULT, 0, &info, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.Width, UINT(kWidth));
    ASSERT_EQ(texture->GetLevelDesc(0, &description), D3D_OK);
    EXPECT_EQ(description.Width, 8u);
    EXPECT_EQ(description.Height, 4u);
    pixels = levelPixels(*texture, 0);
    EXPECT_GT((pixels[0] >> 16) & 0xFF, 0xC0u); // still red at the top-left
    EXPECT_LT(pixels[0] & 0xFF, 0x40u);
    texture->Release();
}

TEST_F(D3dx, RefusesDamagedFilesWithoutATexture) {
    const Bytes png = pngFile();
    Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    Bytes scrambled = png;
    for (std::size_t i = 40; i < scrambled.size() - 12; ++i) // the compressed pixels
        scrambled[i] ^= 0x5A;
    Bytes noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 97 + 13);
    Bytes giant = png; // a header claiming 1 000 000 × 1 000 000 pixels
    giant[16] = 0x00, giant[17] = 0x0F, giant[18] = 0x42, giant[19] = 0x40;
    giant[20] = 0x00, giant[21] = 0x0F, giant[22] = 0x42, giant[23] = 0x40;
    for (const Bytes* file : {&cut, &scrambled, &noise, &giant}) {
        Texture* texture = reinterpret_cast<Texture*>(&noise); // must come back null
        EXPECT_EQ(createTextureFromFileInMemory(target.device, file->data(), UINT(file->size()), &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
    Texture* texture = nullptr;
    EXPECT_EQ(createTextureFromFileInMemory(target.device, png.data(), 0, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(createTextureFromFileInMemory(target.device, nullptr, 10, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(createTextureFromFileInMemory(nullptr, png.data(), UINT(png.size()), &texture),
              D3DERR_INVALIDCALL);
}

// A header that names no size, or a size of 0, describes no pixels: that is no image either.
TEST_F(D3dx, RefusesImagesWithoutPixels) {
    const std::string files[] = {"P6", "P5", "P6\n0 0\n255\n", "P5 0 7 255\n", "P6 7 0 255\n"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Image image;
        EXPECT_FALSE(decodeImage(file.data(), file.size(), image));
        Texture* texture = nullptr;
        EXPECT_EQ(createTextureFromFileInMemory(target.device, file.data(), UINT(file.size()), &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(D3dx, RefusesImagesOfMorePixelsThanATextureHoldsBeforeDecodingThem) {
    // A one-pixel GIF whose screen (what the decoder allocates for) is 8193 × 8192 pixels.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x20, 0x00, 0x20, 0x80, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                 2, 2, 'D', 1, 0, ';'};
    Image image;
    EXPECT_FALSE(decodeImage(gif, sizeof gif, image));
    Texture* texture = nullptr;
    EXPECT_EQ(createTextureFromFileInMemory(target.device, gif, UINT(sizeof gif), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);

    // The same pixel on a screen of its own size decodes.
    unsigned char small[sizeof gif];
    std::memcpy(small, gif, sizeof gif);
    small[6] = 1, small[7] = 0, small[8] = 1, small[9] = 0;
    ASSERT_TRUE(decodeImage(small, sizeof small, image));
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
}

// A Huffman table segment (class `tableClass`, slot `slot`) whose code lengths form a valid prefix
// code of `codes` symbols (up to 510): up to 255 codes of 16 bits, the rest of 15 bits.
Bytes huffmanSegment(int tableClass, int slot, int codes) {
    const int longCodes = std::min(codes, 255);
    const int length = 2 + 17 + codes;
    Bytes segment = {0xFF, 0xC4, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                     static_cast<unsigned char>(tableClass << 4 | slot)};
    for (int bits = 1; bits <= 16; ++bits)
        segment.push_back(static_cast<unsigned char>(bits == 16   ? longCodes
                                                     : bits == 15 ? codes - longCodes
                                                                  : 0));
    for (int i = 0; i < codes; ++i)
        segment.push_back(static_cast<unsigned char>(i));
    return segment;
}

// `file` with `segment` inserted just before its scan.
Bytes beforeScan(Bytes file, const Bytes& segment) {
    const unsigned char scan[] = {0xFF, 0xDA};
    const auto at = std::search(file.begin(), file.end(), scan, scan + 2);
    file.insert(at, segment.begin(), segment.end());
    return file;
}

// A table of more than 256 codes does not fit the decoder; one of 256 does, even when the image
// never uses it.
TEST_F(D3dx, RefusesJpegFilesWithHuffmanTablesOfMoreThan256Codes) {
    const Bytes plain = jpegFile(0xFF3080C0);
    Texture* texture = nullptr;
    for (int codes : {257, 300, 510}) {
        SCOPED_TRACE(codes);
        const Bytes file = beforeScan(plain, huffmanSegment(1, 3, codes));
        EXPECT_EQ(createTextureFromFileInMemory(target.device, file.data(), UINT(file.size()), &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    const Bytes full = beforeScan(plain, huffmanSegment(1, 3, 256));
    ASSERT_EQ(createTextureFromFileInMemory(target.device, full.data(), UINT(full.size()), &texture), D3D_OK);
    for (std::uint32_t pixel : levelPixels(*texture, 0))
        ASSERT_TRUE(colorNear(pixel, 0xFF3080C0, 3));
    texture->Release();
}

// A JPEG file that uses a quantization table it never defines (its table segment renamed to an
// application segment) decodes alike whatever the decoder's memory held before.
TEST_F(D3dx, DecodesJpegFilesWithUndefinedTablesAlikeEveryTime) {
    Bytes broken = jpegFile(0xFF3080C0);
    const unsigned char quantization[] = {0xFF, 0xDB};
    const auto at = std::search(broken.begin(), broken.end(), quantization, quantization + 2);
    ASSERT_NE(at, broken.end());
    at[1] = 0xE9;
    std::vector<std::uint32_t> first;
    for (int quality : {95, 5, 60}) {
        SCOPED_TRACE(quality);
        // A file of other tables decoded just before.
        std::vector<unsigned char> rgb(16 * 16 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<unsigned char>(i * 37);
        Bytes other;
        stbi_write_jpg_to_func(append, &other, 16, 16, 3, rgb.data(), quality);
        Image image;
        ASSERT_TRUE(decodeImage(other.data(), other.size(), image));
        ASSERT_TRUE(decodeImage(broken.data(), broken.size(), image));
        const std::vector<std::uint32_t> pixels(image.pixels.get(), image.pixels.get() + 16 * 16);
        if (first.empty())
            first = pixels;
        EXPECT_EQ(pixels, first);
    }
}

// The format allows image data chunks of no bytes, the first one included; the pixels are those
// of the file without it. (The decoder used to copy such a chunk to a null pointer, which only
// an undefined-behaviour sanitizer sees.)
TEST_F(D3dx, DecodesPngFilesWhoseFirstImageDataChunkIsEmpty) {
    Bytes png = pngFile();
    const unsigned char data[] = {'I', 'D', 'A', 'T'};
    const auto at = std::search(png.begin(), png.end(), data, data + 4) - 4; // its length
    const Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    png.insert(at, empty.begin(), empty.end());
    Image image;
    ASSERT_TRUE(decodeImage(png.data(), png.size(), image));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(image.pixels[std::size_t(y * kWidth + x)], kPixels[y][x]) << x << "," << y;
}

} // namespace
