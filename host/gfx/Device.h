#pragma once
// host/gfx: Device
//
// PLATFORM:     stands in for the Direct3D 9 device (IDirect3DDevice9) as the system calls it:
//               render, sampler and texture-stage states with their Direct3D values (kept in
//               force until changed), vertex buffers and textures, BeginScene / Clear / EndScene,
//               DrawPrimitive of untransformed vertices (clip space: no transform is ever set)
//               and Present.
// BUILT ON:     OpenGL 3.3 core through libepoxy, on a GlContext back end: an SDL2 window or EGL
//               surfaceless (no display). All drawing code is shared. The back buffer is a
//               framebuffer object of the size given at creation, format X8R8G8B8; on screen,
//               Present scales it into the window's drawable with linear filtering and swaps with
//               retrace sync; off screen, Present ends the frame and the back buffer can be read
//               back as 0xAARRGGBB pixels or written as PNG. Geometry is shifted by just under
//               half a pixel so that Direct3D's pixel centres and fill rule hold.
// THREADS:      the context is current on one thread at a time. The creating thread has it;
//               makeCurrent / releaseCurrent hand it over (loading on the main thread, then the
//               render thread). Operations that reach OpenGL (creating default or managed
//               textures, UpdateTexture, Clear, DrawPrimitive, Present, read-back) fail with
//               D3DERR_INVALIDCALL on a thread without the context; states, vertex buffers,
//               system-memory textures, locks and Release work on any thread. OpenGL names of
//               textures released on a thread without the context are deleted when the context
//               is next current.
// LIMITATIONS:  vertex formats of untransformed positions with diffuse, specular and 2D texture
//               coordinates; texture stage 0 (later stages count as disabled); an automatic
//               depth-stencil buffer serves the z states and clears (no stencil test). Each draw
//               copies the vertices it reads (see VertexBuffer.h). A lost device never happens.
//               Vertex buffers of more than kMaxVertexBufferBytes and textures wider or taller
//               than kMaxTextureSide, or of more than kMaxTextureBytes at level 0, are refused
//               (D3DERR_INVALIDCALL) whatever their pool: nothing the system draws comes near them.
// LEAVES OUT:   transforms, lights, fog, shaders, index buffers, viewports and scissor rectangles,
//               stencil, render targets, state blocks, cursors, gamma, Reset.

#include "host/gfx/StagePrograms.h"
#include "host/gfx/d3dTypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host::gfx {

class Direct3D;
class GlContext;
class Resource;
class Texture;
class VertexBuffer;

// Vertex buffers and textures no drawing needs: a size beyond these is a fault of the caller
// (or of content that slipped past its checks) and must not cost gigabytes.
inline constexpr UINT kMaxVertexBufferBytes = UINT(64) << 20;
inline constexpr UINT kMaxTextureSide = 16384;                              // pixels
inline constexpr std::uint64_t kMaxTextureBytes = std::uint64_t(256) << 20; // of level 0 (8192 × 8192 × 4)

class Device {
  public:
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    ULONG AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // At 0 the device unbinds its resources and destroys its context.
    ULONG Release();

    // ------------------------------------------------------------------------------------------
    // Resources

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer,
                               void* sharedHandle = nullptr);
    // levels 0: the full chain. Automatic mip generation needs the default pool.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** texture, void* sharedHandle = nullptr);
    // Copies a system-memory texture into a default-pool texture of the same size and format
    // (whole levels); an automatic-mip destination makes its sub-levels again.
    HRESULT UpdateTexture(Texture* source, Texture* destination);

    // ------------------------------------------------------------------------------------------
    // States

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    // A texture, or none (null). The device keeps the texture alive while it is set.
    HRESULT SetTexture(DWORD stage, Texture* texture);
    // offset and stride in bytes; the device keeps the buffer alive while it is set.
    HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride);
    HRESULT SetFVF(DWORD fvf);

    // ------------------------------------------------------------------------------------------
    // Frames

    HRESULT BeginScene();
    HRESULT EndScene();
    // Fills the back buffer (or the given rectangles of it) with `color` (0xAARRGGBB); z and
    // stencil only with an automatic depth-stencil buffer.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    // Shows the back buffer (all arguments null: rectangles, other windows and dirty regions are
    // not supported).
    HRESULT Present(const RECT* sourceRect = nullptr, const RECT* destRect = nullptr,
                    HWND destWindow = nullptr, const void* dirtyRegion = nullptr);

    // ------------------------------------------------------------------------------------------
    // This platform's own

    // Makes the context current on the calling thread; false while another thread holds it.
    [[nodiscard]] bool makeCurrent();
    // Lets the calling thread's hold on the context go (nothing when it does not hold it).
    void releaseCurrent();
    [[nodiscard]] bool isCurrent() const;

    [[nodiscard]] UINT backBufferWidth() const { return width_; }
    [[nodiscard]] UINT backBufferHeight() const { return height_; }
    [[nodiscard]] bool onScreen() const;
    [[nodiscard]] std::uint64_t presentCount() const { return presents_; }
    // The largest anisotropy D3DSAMP_MAXANISOTROPY can ask for; 1 without anisotropic filtering.
    [[nodiscard]] int maxAnisotropy() const { return maxAnisotropy_; }
    [[nodiscard]] UINT maxTextureSize() const { return maxTextureSize_; }

    // Copies the back buffer into `pixels` (width × height values 0xAARRGGBB, top row first).
    HRESULT readBackBuffer(std::uint32_t* pixels, std::size_t count);
    // Writes the back buffer as a PNG file.
    HRESULT writeBackBufferPng(const char* path);

  private:
    friend class Direct3D;
    friend class Resource;
    friend class Texture;
    friend class VertexBuffer;

    // What changed since the last draw.
    enum Dirty : std::uint32_t {
        kDirtyProgram = 1u << 0, // stage states, lighting, shading, alpha test, specular
        kDirtyUniforms = 1u << 1,
        kDirtyBlend = 1u << 2,
        kDirtyRaster = 1u << 3, // cull, fill mode
        kDirtyDepth = 1u << 4,
        kDirtyColorMask = 1u << 5,
        kDirtySampler = 1u << 6,
        kDirtyVertexInput = 1u << 7,
        kDirtyAll = 0xFFu,
    };

    // Where each element of a vertex format lies, in bytes.
    struct VertexLayout {
        bool valid = false;
        UINT size = 0;
        int diffuse = -1;
        int specular = -1;
        int texCoordCount = 0;
        int texCoords[8] = {};
    };

    struct Stream {
        VertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    // What the vertex attributes were last set up for.
    struct VertexInput {
        UINT stride = 0;
        DWORD fvf = 0;
        int texCoordSet = -1;
        bool lighting = false;
        bool operator==(const VertexInput&) const = default;
    };

    Device(Direct3D& parent, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters);
    ~Device();
    // Creates the back buffer and the fixed OpenGL state; false when the driver cannot.
    [[nodiscard]] bool initialise();
    void setDefaultStates();

    [[nodiscard]] static VertexLayout layoutOf(DWORD fvf);
    [[nodiscard]] StageKey stageKey() const;

    // OpenGL names of textures, deleted now (context current here) or when it next is.
    void retireTexture(unsigned name);
    void deleteRetired();

    // Brings OpenGL in line with the states and bindings before a draw and streams the vertices
    // read; `first` is the index of the first one in the ring.
    [[nodiscard]] HRESULT prepareDraw(const VertexLayout& layout, UINT startVertex, UINT vertexCount,
                                      int& first);
    [[nodiscard]] HRESULT streamVertices(const VertexLayout& layout, UINT startVertex, UINT vertexCount,
                                         int& first);
    void applyBlend();
    void applyRaster();
    void applyDepth();
    void applyColorMask();
    void applySampler();
    // Sends a texture's changed CPU levels and makes its automatic sub-levels if due.
    void uploadTexture(Texture& texture);
    void bindTexture(unsigned name);

    Direct3D* parent_;
    std::unique_ptr<GlContext> context_;
    std::atomic<ULONG> refs_{1};
    const std::uint64_t serial_;
    std::atomic<std::thread::id> holder_{}; // thread that has the context current, if any
    bool destroying_ = false;

    UINT width_;
    UINT height_;
    D3DFORMAT backBufferFormat_;
    bool depthBuffer_;
    bool stencilBuffer_;
    int maxAnisotropy_ = 1;
    UINT maxTextureSize_ = 0;
    std::uint64_t presents_ = 0;
    bool inScene_ = false;

    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthStencilBuffer_ = 0;
    unsigned vertexArray_ = 0;
    unsigned sampler_ = 0;
    unsigned ring_ = 0;          // the stream ring: draws' vertices, appended
    std::size_t ringBytes_ = 0;  // its size
    std::size_t ringCursor_ = 0; // where the next draw's vertices may go

    std::array<DWORD, kRenderStateCount> renderStates_{};
    std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stageStates_{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerCount> samplerStates_{};
    std::array<Texture*, kTextureStageCount> textures_{};
    Stream stream0_;
    DWORD fvf_ = 0;
    VertexLayout layout_;

    std::uint32_t dirty_ = kDirtyAll;
    StagePrograms programs_;
    StageProgram* program_ = nullptr; // in use
    VertexInput vertexInput_;
    unsigned boundTexture_ = 0; // on unit 0

    std::mutex retiredMutex_;
    std::atomic<bool> haveRetired_{false};
    std::vector<unsigned> retiredTextures_;
};

} // namespace host::gfx
