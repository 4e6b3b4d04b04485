/*
 * Implements a Direct3D 9-style device on OpenGL 3.3 or later through a GlContext. The device
 * draws into a framebuffer of its own, with colour and optional depth/stencil renderbuffers, and
 * hands it to the context on Present. Render, stage and sampler states are stored in arrays and
 * mark dirty_ bits for later application, and texture and vertex-buffer bindings hold binding
 * counts on the resources. A thread-local record and a global list of live devices track which
 * thread has which context current, and holder_ gives each device to one thread at a time. Texture
 * names freed on a thread without the context are queued and deleted by deleteRetired() once the
 * context is current on the calling thread again.
 */
#include "host/gfx/Device.h"

#include "host/gfx/Direct3D.h"
#include "host/gfx/GlContext.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"
#include "host/gfx/images.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <new>
#include <utility>

namespace host::gfx {

namespace {

// ---------------------------------------------------------------------------------------------
// Which device has its context current on which thread

// The device whose context the calling thread holds. The serial tells a device from a later one
// that happens to get the same address.
struct CurrentDevice {
    Device* device = nullptr;
    std::uint64_t serial = 0;
};
// Empty until this thread makes a device's context current; cleared when it lets go.
thread_local CurrentDevice tCurrent;

// Serials start at 1 and only grow, so no two devices in a run share one.
std::atomic<std::uint64_t> gNextSerial{1};

// Size of the stream ring: a few frames of the system's quads and meshes before it is renewed.
constexpr std::size_t kRingBytes = 1 << 20;

// Live devices, so that a thread switching from one device to another can tell whether the
// first still exists before touching it.
std::mutex gDevicesMutex;
std::vector<CurrentDevice>& liveDevices() {
    // Allocated once and never deleted, so the list has no destructor to run at exit and stays
    // valid for devices destroyed then.
    static std::vector<CurrentDevice>* const devices = new std::vector<CurrentDevice>;
    return *devices;
}

UINT fullChainLevels(UINT width, UINT height) {
    // Counts mip levels down to 1x1: 256x64 gives 9, and 300x1 also gives 9 (300, 150, 75, 37, 18,
    // 9, 4, 2, 1).
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

Device::Device(Direct3D& parent, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters)
    : parent_(&parent), context_(std::move(context)), serial_(gNextSerial.fetch_add(1)),
      width_(parameters.BackBufferWidth), height_(parameters.BackBufferHeight),
      backBufferFormat_(parameters.BackBufferFormat), depthBuffer_(parameters.EnableAutoDepthStencil != 0),
      stencilBuffer_(parameters.EnableAutoDepthStencil && parameters.AutoDepthStencilFormat == D3DFMT_D24S8) {
    // The device holds a reference on its parent until the destructor releases it.
    parent_->AddRef();
    {
        const std::lock_guard lock(gDevicesMutex);
        liveDevices().push_back(CurrentDevice{this, serial_});
        // The back end made the new context current here, which took the thread from whatever
        // device had it.
        for (CurrentDevice& live : liveDevices())
            if (live.device == tCurrent.device && live.serial == tCurrent.serial && live.device != this)
                live.device->holder_.store(std::thread::id{});
    }
    // The new context is already current, so the thread record and holder_ are set without calling
    // makeCurrent().
    tCurrent = CurrentDevice{this, serial_};
    holder_.store(std::this_thread::get_id());
    // Fills the state arrays before initialise() runs, so the Get calls have values from the
    // start.
    setDefaultStates();
}

Device::~Device() {
    destroying_ = true; // resources freed from here on leave their names to the context
    // Drops the bindings that textures_ and stream 0 hold, with destroying_ already set.
    for (Texture*& texture : textures_)
        if (Texture* bound = std::exchange(texture, nullptr))
            static_cast<Resource*>(bound)->dropBinding();
    if (VertexBuffer* buffer = std::exchange(stream0_.buffer, nullptr))
        static_cast<Resource*>(buffer)->dropBinding();
    {
        const std::lock_guard lock(gDevicesMutex);
        auto& devices = liveDevices();
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [this](const CurrentDevice& live) { return live.device == this; }),
                      devices.end());
    }
    // Clears only this thread's record. Records on other threads still name this device, but they
    // fail the live-list lookup in makeCurrent(), and a later device at the same address has
    // another serial.
    if (isCurrent())
        tCurrent = CurrentDevice{};
    context_.reset(); // every OpenGL object of the device goes with its context
    // The parent is released only after the context is gone.
    parent_->Release();
}

ULONG Device::Release() {
    // acq_rel makes every earlier write of other owners visible to the thread that deletes the
    // object; the count left is returned.
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

bool Device::initialise() {
    // epoxy reports versions as major * 10 + minor, so 33 means OpenGL 3.3.
    if (epoxy_gl_version() < 33)
        return false;
    GLint maxTexture = 0;
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    maxTextureSize_ = UINT(std::max(maxTexture, 0));
    // The back buffer must have both sides non-zero and within the renderbuffer limit.
    if (width_ == 0 || height_ == 0 || width_ > UINT(maxRenderbuffer) || height_ > UINT(maxRenderbuffer))
        return false;
    // Anisotropy is queried only on OpenGL 4.6 or with one of the two extensions; otherwise
    // maxAnisotropy_ keeps its earlier value.
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat largest = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        // Truncated, and at least 1: a reported 16.0 becomes 16.
        maxAnisotropy_ = std::max(1, int(largest));
    }

    // The device's own framebuffer, bound for drawing; Present hands it to the context to show.
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colorBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width_), GLsizei(height_));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    if (depthBuffer_) {
        glGenRenderbuffers(1, &depthStencilBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
        // Only D24S8 gets a packed depth-stencil buffer; other auto formats get 24-bit depth
        // without stencil.
        glRenderbufferStorage(GL_RENDERBUFFER, stencilBuffer_ ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24,
                              GLsizei(width_), GLsizei(height_));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  stencilBuffer_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthStencilBuffer_);
    }
    // An incomplete framebuffer fails initialisation.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));

    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &ring_);
    glBindBuffer(GL_ARRAY_BUFFER, ring_); // the only vertex buffer OpenGL ever sees
    ringBytes_ = kRingBytes;
    // The ring gets storage but no data; ringBytes_ records its size.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringBytes_), nullptr, GL_STREAM_DRAW);
    glGenSamplers(1, &sampler_);
    // One sampler object on unit 0, so sampler states are applied to it rather than to each
    // texture.
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);
    // An alignment of 4 matches the 4-byte texels, so rows carry no padding in either direction.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION); // flat shading takes the first vertex's colour

    // The back buffer starts opaque black. Its alpha stays 1 for X8R8G8B8 (writes to it are
    // masked), which is what a blend with destination alpha reads on such a surface.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClearStencil(0);
    // Only buffers that exist are cleared.
    glClear(GL_COLOR_BUFFER_BIT | (depthBuffer_ ? GL_DEPTH_BUFFER_BIT : 0) |
            (stencilBuffer_ ? GL_STENCIL_BUFFER_BIT : 0));
    // Everything is marked dirty, so the first draw applies every state.
    dirty_ = kDirtyAll;
    // Any OpenGL error raised during setup makes initialisation fail.
    return glGetError() == GL_NO_ERROR;
}

void Device::setDefaultStates() {
    // Every state starts at 0; the values set below are what the Get calls report before any Set
    // call.
    renderStates_.fill(0);
    auto set = [this](D3DRENDERSTATETYPE state, DWORD value) { renderStates_[state] = value; };
    set(D3DRS_ZENABLE, depthBuffer_ ? D3DZB_TRUE : D3DZB_FALSE);
    set(D3DRS_FILLMODE, D3DFILL_SOLID);
    set(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    set(D3DRS_ZWRITEENABLE, 1);
    set(D3DRS_LASTPIXEL, 1);
    set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    set(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    set(D3DRS_CULLMODE, D3DCULL_CCW);
    set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    set(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    set(D3DRS_CLIPPING, 1);
    set(D3DRS_LIGHTING, 1);
    set(D3DRS_COLORVERTEX, 1);
    set(D3DRS_LOCALVIEWER, 1);
    set(D3DRS_DIFFUSEMATERIALSOURCE, 1);
    set(D3DRS_SPECULARMATERIALSOURCE, 2);
    set(D3DRS_COLORWRITEENABLE, 0xF);
    set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    set(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
    set(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    set(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    set(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
        auto& states = stageStates_[stage];
        states.fill(0);
        // Stage 0 modulates the texture with the current colour and takes alpha from the texture;
        // every later stage starts disabled.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set with its own index.
        states[D3DTSS_TEXCOORDINDEX] = stage;
        states[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        states[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& states : samplerStates_) {
        states.fill(0);
        states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        // Point filtering without mipmaps until a sampler state changes it.
        states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        states[D3DSAMP_MAXANISOTROPY] = 1;
    }
    dirty_ = kDirtyAll;
}

// ---------------------------------------------------------------------------------------------
// The context and its threads

bool Device::isCurrent() const {
    // Both the address and the serial must match, so a new device at a freed device's address is
    // not taken for it.
    return tCurrent.device == this && tCurrent.serial == serial_;
}

bool Device::onScreen() const {
    return context_->onScreen();
}

bool Device::makeCurrent() {
    if (isCurrent())
        return true;
    std::thread::id free{};
    // holder_ works as a lock: it moves from the empty id to this thread, and fails while any
    // other thread holds it.
    if (!holder_.compare_exchange_strong(free, std::this_thread::get_id()))
        return false; // another thread has it
    // The thread's previous device is released only if it is still in the live list; a destroyed
    // device's record is simply dropped.
    if (tCurrent.device) {
        // Let the previous device of this thread go first, if it still exists.
        const std::lock_guard lock(gDevicesMutex);
        for (CurrentDevice& live : liveDevices())
            if (live.device == tCurrent.device && live.serial == tCurrent.serial) {
                live.device->context_->releaseCurrent();
                live.device->holder_.store(std::thread::id{});
            }
        tCurrent = CurrentDevice{};
    }
    if (!context_->makeCurrent()) {
        // Gives holder_ back, so a failed attempt does not keep the device from other threads.
        holder_.store(std::thread::id{});
        return false;
    }
    tCurrent = CurrentDevice{this, serial_};
    // Textures retired while the context was elsewhere are deleted now that it is current here.
    deleteRetired();
    return true;
}

void Device::releaseCurrent() {
    if (!isCurrent())
        return;
    glFlush(); // the next thread sees every command given so far
    context_->releaseCurrent();
    tCurrent = CurrentDevice{};
    // holder_ is cleared last, after the context has been released, so a thread that then takes
    // the device finds it free.
    holder_.store(std::thread::id{});
}

void Device::retireTexture(unsigned name) {
    // Names freed during destruction are left to the context, which deletes them with itself; 0
    // names no texture.
    if (destroying_ || name == 0)
        return;
    // On the holding thread the name is deleted at once, and boundTexture_ stops naming it.
    if (isCurrent()) {
        if (boundTexture_ == name)
            boundTexture_ = 0;
        glDeleteTextures(1, &name);
        return;
    }
    // Otherwise the name is queued under the lock, and the flag lets deleteRetired() skip the lock
    // when nothing is queued.
    const std::lock_guard lock(retiredMutex_);
    retiredTextures_.push_back(name);
    haveRetired_.store(true, std::memory_order_relaxed);
}

void Device::deleteRetired() {
    // A relaxed load: a name queued just after this check waits for the next call.
    if (!haveRetired_.load(std::memory_order_relaxed))
        return;
    std::vector<unsigned> textures;
    {
        const std::lock_guard lock(retiredMutex_);
        // Takes the whole queue under the lock; the OpenGL calls happen outside it.
        textures.swap(retiredTextures_);
        haveRetired_.store(false, std::memory_order_relaxed);
    }
    for (unsigned name : textures)
        if (boundTexture_ == name)
            boundTexture_ = 0;
    if (!textures.empty())
        glDeleteTextures(GLsizei(textures.size()), textures.data());
}

// ---------------------------------------------------------------------------------------------
// Resources

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer,
                                   void* sharedHandle) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // A shared handle is refused, as are pools past D3DPOOL_SCRATCH.
    if (length == 0 || length > kMaxVertexBufferBytes || sharedHandle || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    auto* created = new (std::nothrow) VertexBuffer(*this, length, usage, fvf, pool);
    if (!created)
        return E_OUTOFMEMORY;
    // The () zero-fills the buffer's memory.
    created->memory_.reset(new (std::nothrow) std::uint8_t[length]());
    if (!created->memory_) {
        // The half-built buffer is freed through its reference count.
        created->Release();
        return E_OUTOFMEMORY;
    }
    *buffer = created;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, Texture** texture, void* sharedHandle) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    constexpr DWORD kSupportedUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_WRITEONLY;
    // Only DYNAMIC, AUTOGENMIPMAP and WRITEONLY usage bits are accepted.
    if (width == 0 || height == 0 || sharedHandle || pool > D3DPOOL_SCRATCH || (usage & ~kSupportedUsage))
        return D3DERR_INVALIDCALL;
    // The size limit counts 4 bytes per texel.
    if (width > kMaxTextureSide || height > kMaxTextureSide ||
        std::uint64_t(width) * height * 4 > kMaxTextureBytes)
        return D3DERR_INVALIDCALL;
    // Only the two 32-bit formats are supported; other formats get D3DERR_NOTAVAILABLE rather than
    // D3DERR_INVALIDCALL.
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    const bool autoGenerate = usage & D3DUSAGE_AUTOGENMIPMAP;
    // Only the default and managed pools get an OpenGL texture; the system-memory and scratch
    // pools keep a CPU copy only.
    const bool sampled = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    const UINT fullChain = fullChainLevels(width, height);
    // Automatic mipmaps need a sampled pool and 0 or 1 levels; dynamic managed textures are
    // refused.
    if ((autoGenerate && (!sampled || levels > 1)) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    if (levels > fullChain)
        return D3DERR_INVALIDCALL;
    // Levels 0 means the whole chain, or 1 with automatic mipmaps: a 256x64 texture with levels 0
    // gets 9.
    if (levels == 0)
        levels = autoGenerate ? 1 : fullChain;
    // An OpenGL texture needs the context current on this thread and sides within its limit.
    if (sampled && (!isCurrent() || width > maxTextureSize_ || height > maxTextureSize_))
        return D3DERR_INVALIDCALL;
    deleteRetired();

    auto* created = new (std::nothrow) Texture(*this, width, height, levels, usage, format, pool);
    if (!created)
        return E_OUTOFMEMORY;
    // An automatic-mipmap texture shows the caller 1 level, but OpenGL gets the whole chain for
    // the generated levels.
    created->glLevels_ = autoGenerate ? fullChain : levels;
    // Textures outside the default pool, and dynamic ones, get a zero-filled CPU copy of all their
    // levels.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    if (lockable) {
        created->cpuLevels_.reset(new (std::nothrow) std::uint8_t[created->levelOffset(levels)]());
        if (!created->cpuLevels_) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        // One bit per level waiting for upload: 3 levels give 0b111. At 32 or more levels every
        // bit is set, since a shift by 32 is undefined. Unsampled textures have nothing to upload
        // to.
        created->dirtyLevels_ = sampled ? (levels >= 32 ? ~0u : (1u << levels) - 1) : 0;
    }
    if (sampled) {
        glGenTextures(1, &created->glName_);
        bindTexture(created->glName_);
        // The unsized GL_RGBA lets the driver store the texels in the order they are uploaded in
        // (blue first, as Direct3D's A8R8G8B8): updates are then plain copies, where the sized
        // GL_RGBA8 makes Mesa swizzle every texel on every upload.
        for (UINT level = 0; level < created->glLevels_; ++level)
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA, GLsizei(created->levelWidth(level)),
                         GLsizei(created->levelHeight(level)), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Sampling is kept to the levels that were allocated.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(created->glLevels_ - 1));
        if (format == D3DFMT_X8R8G8B8)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // Only running out of memory is turned into a failure here.
        if (glGetError() == GL_OUT_OF_MEMORY) {
            created->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *texture = created;
    return D3D_OK;
}

HRESULT Device::UpdateTexture(Texture* source, Texture* destination) {
    if (!source || !destination || source->device() != this || destination->device() != this)
        return D3DERR_INVALIDCALL;
    // The source must be a system-memory CPU copy and the destination a default-pool OpenGL
    // texture of the same format, with the context current.
    if (source->pool_ != D3DPOOL_SYSTEMMEM || destination->pool_ != D3DPOOL_DEFAULT ||
        !source->hasCpuCopy() || !destination->hasGlTexture() || source->format_ != destination->format_ ||
        !isCurrent())
        return D3DERR_INVALIDCALL;
    // A source with more levels starts at the level of the destination's size.
    UINT first = 0;
    // A 256x256 source with 9 levels and a 64x64 destination gives first = 2.
    while (first < source->levels_ && (source->levelWidth(first) != destination->width_ ||
                                       source->levelHeight(first) != destination->height_))
        ++first;
    const UINT count = destination->autoGenerated() ? 1 : destination->levels_;
    // With first = 2 and 9 source levels, a destination of 7 levels fits (2 + 7 = 9) and one of 8
    // levels is refused.
    if (first + count > source->levels_)
        return D3DERR_INVALIDCALL;
    deleteRetired();
    bindTexture(destination->glName_);
    for (UINT level = 0; level < count; ++level)
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(destination->levelWidth(level)),
                        GLsizei(destination->levelHeight(level)), GL_BGRA, GL_UNSIGNED_BYTE,
                        source->cpuLevels_.get() + source->levelOffset(first + level));
    if (destination->hasCpuCopy()) // a dynamic destination: its own copy is now out of date
        destination->dirtyLevels_ = 0;
    // Only the top level was uploaded; mipsStale_ marks the rest to be regenerated.
    if (destination->autoGenerated())
        destination->mipsStale_ = true;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// States

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    // The value is stored for every state, so the ones not listed below can still be read back
    // with GetRenderState.
    renderStates_[state] = value;
    switch (state) {
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LIGHTING:
        dirty_ |= kDirtyProgram | kDirtyVertexInput; // lighting changes the absent diffuse colour
        break;
    case D3DRS_ALPHAREF:
    case D3DRS_TEXTUREFACTOR:
        dirty_ |= kDirtyUniforms;
        break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
        dirty_ |= kDirtyBlend;
        break;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
        dirty_ |= kDirtyRaster;
        break;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
        dirty_ |= kDirtyDepth;
        break;
    case D3DRS_COLORWRITEENABLE:
        dirty_ |= kDirtyColorMask;
        break;
    default:
        break; // recorded only
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (state >= kRenderStateCount || !value)
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Type 0 is refused. Only sampler 0 changes how drawing is done; the others are recorded only.
    if (sampler >= kSamplerCount || type == 0 || type >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    samplerStates_[sampler][type] = value;
    if (sampler == 0)
        dirty_ |= kDirtySampler;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
    if (sampler >= kSamplerCount || type == 0 || type >= kSamplerStateCount || !value)
        return D3DERR_INVALIDCALL;
    *value = samplerStates_[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount)
        return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    // Only stage 0 marks state dirty; the other stages are recorded only.
    if (stage == 0)
        dirty_ |= kDirtyProgram | kDirtyUniforms | kDirtyVertexInput;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount || !value)
        return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, Texture* texture) {
    if (stage >= kTextureStageCount)
        return D3DERR_INVALIDCALL;
    if (texture && (texture->device() != this || !texture->hasGlTexture()))
        return D3DERR_INVALIDCALL; // system-memory textures cannot be sampled
    // Setting the texture already bound changes neither the binding counts nor the dirty bits.
    if (textures_[stage] == texture)
        return D3D_OK;
    if (texture)
        static_cast<Resource*>(texture)->addBinding();
    Texture* previous = std::exchange(textures_[stage], texture);
    // The program changes only when stage 0 goes between no texture and some texture; swapping one
    // texture for another leaves it alone.
    if (stage == 0 && (previous == nullptr) != (texture == nullptr))
        dirty_ |= kDirtyProgram; // an unbound texture changes what the stage computes
    if (previous)
        static_cast<Resource*>(previous)->dropBinding();
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride) {
    // Streams 0 to 15 pass the check, but only stream 0 is kept.
    if (stream >= 16 || (buffer && buffer->device() != this))
        return D3DERR_INVALIDCALL;
    if (stream != 0)
        return D3D_OK; // a flexible vertex format reads stream 0 only
    // The new buffer is bound before the old one is dropped, as in SetTexture.
    if (buffer)
        static_cast<Resource*>(buffer)->addBinding();
    VertexBuffer* previous = std::exchange(stream0_.buffer, buffer);
    stream0_.offset = offset;
    stream0_.stride = stride;
    // Vertex input is marked dirty even when the same buffer is set again, since the offset or
    // stride may have changed.
    dirty_ |= kDirtyVertexInput;
    if (previous)
        static_cast<Resource*>(previous)->dropBinding();
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    const VertexLayout layout = layoutOf(fvf);
    // FVF 0 is accepted and stores an invalid layout.
    if (!layout.valid && fvf != 0)
        return D3DERR_INVALIDCALL;
    fvf_ = fvf;
    layout_ = layout;
    dirty_ |= kDirtyVertexInput;
    return D3D_OK;
}

Device::VertexLayout Device::layoutOf(DWORD fvf) {
    VertexLayout layout;
    constexpr DWORD kKnown = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                             D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // Untransformed positions only; every texture coordinate set two floats (size bits 0).
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || (fvf & ~kKnown))
        return layout;
    const int texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // At most 8 texture coordinate sets.
    if (texCount > 8)
        return layout;
    // Offsets follow the vertex: XYZ | DIFFUSE | TEX1 puts diffuse at 12 and set 0 at 16, size 24.
    // Adding NORMAL moves diffuse to 24 and set 0 to 28, size 36.
    UINT offset = 12;
    if (fvf & D3DFVF_NORMAL)
        offset += 12;
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = int(offset);
        offset += 4;
    }
    for (int set = 0; set < texCount; ++set) {
        layout.texCoords[set] = int(offset);
        offset += 8;
    }
    layout.texCoordCount = texCount;
    layout.size = offset;
    layout.valid = true;
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Frames

HRESULT Device::BeginScene() {
    if (inScene_)
        return D3DERR_INVALIDCALL;
    // Scenes only set a flag, which Present checks: it refuses to run inside a scene.
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    // At least one buffer flag is needed, and rectangles are needed when count is non-zero.
    if ((count != 0 && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if (((flags & D3DCLEAR_ZBUFFER) && !depthBuffer_) || ((flags & D3DCLEAR_STENCIL) && !stencilBuffer_))
        return D3DERR_INVALIDCALL; // no such buffer
    if (!isCurrent())
        return D3DERR_INVALIDCALL;
    deleteRetired();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // Alpha is written only on an A8R8G8B8 back buffer, so X8R8G8B8 keeps alpha 1.
        // kDirtyColorMask has the mask restored later.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, backBufferFormat_ == D3DFMT_A8R8G8B8);
        // D3DCOLOR is 0xAARRGGBB: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255.
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        dirty_ |= kDirtyColorMask;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        // Depth is clamped to 0..1.
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        dirty_ |= kDirtyDepth;
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil));
    }
    if (count == 0) {
        glClear(mask);
        return D3D_OK;
    }
    // Rectangles are top-down pixels; the framebuffer's rows count from the bottom.
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < count; ++i) {
        // Each rectangle is clipped to the back buffer, and empty ones are skipped.
        const LONG left = std::max<LONG>(rects[i].x1, 0);
        const LONG top = std::max<LONG>(rects[i].y1, 0);
        const LONG right = std::min<LONG>(rects[i].x2, LONG(width_));
        const LONG bottom = std::min<LONG>(rects[i].y2, LONG(height_));
        if (left >= right || top >= bottom)
            continue;
        // With height 480, the rows 10 to 50 from the top become y = 430 with height 40.
        glScissor(left, LONG(height_) - bottom, right - left, bottom - top);
        glClear(mask);
    }
    // The scissor test is left off afterwards.
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                        const void* dirtyRegion) {
    // Only whole-surface presents: every rectangle, window and region must be null.
    if (sourceRect || destRect || destWindow || dirtyRegion || inScene_ || !isCurrent())
        return D3DERR_INVALIDCALL;
    deleteRetired();
    context_->present(framebuffer_, int(width_), int(height_));
    ++presents_;
    return D3D_OK;
}

HRESULT Device::readBackBuffer(std::uint32_t* pixels, std::size_t count) {
    const std::size_t width = width_;
    const std::size_t height = height_;
    // count must cover width * height words.
    if (!pixels || count < width * height || !isCurrent())
        return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // 0xAARRGGBB words: blue in the lowest byte, as A8R8G8B8 lies in memory.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    // Row 0 swaps with row height - 1, and so on; the middle row of an odd height stays where it
    // is.
    for (std::size_t row = 0; row < height / 2; ++row) // OpenGL's rows count from the bottom
        std::swap_ranges(pixels + row * width, pixels + (row + 1) * width,
                         pixels + (height - 1 - row) * width);
    // On an X8R8G8B8 back buffer the alpha byte is forced to 0xFF.
    if (backBufferFormat_ != D3DFMT_A8R8G8B8)
        for (std::size_t i = 0; i < width * height; ++i)
            pixels[i] |= 0xFF000000u;
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT Device::writeBackBufferPng(const char* path) {
    const std::size_t count = std::size_t(width_) * height_;
    // Left uninitialised: readBackBuffer fills every word on success.
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[count]);
    if (!pixels)
        return E_OUTOFMEMORY;
    const HRESULT result = readBackBuffer(pixels.get(), count);
    if (FAILED(result))
        return result;
    // A failed PNG write becomes E_FAIL.
    return writePng(path, pixels.get(), int(width_), int(height_)) ? D3D_OK : E_FAIL;
}

} // namespace host::gfx
