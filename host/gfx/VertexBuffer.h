#pragma once
// host/gfx: VertexBuffer
//
// PLATFORM:     stands in for IDirect3DVertexBuffer9: Lock, Unlock, description.
// BUILT ON:     a CPU copy of the contents, which Lock hands out. OpenGL never holds the buffer:
//               each draw copies the vertices it reads into the device's stream ring (one OpenGL
//               buffer, appended to without waiting for the draws still queued). The system
//               writes its buffers before every draw anyway, so nothing is copied twice, and
//               what was written under a lock reaches the next draw whatever thread wrote it.
// LIMITATIONS:  every pool behaves as the managed pool; D3DLOCK_DISCARD and D3DLOCK_NOOVERWRITE
//               are accepted and change nothing. Needs no context, to create or to lock.
// LEAVES OUT:   index buffers.

#include "host/gfx/Resource.h"
#include "host/gfx/d3dTypes.h"

#include <cstdint>
#include <memory>

namespace host::gfx {

class VertexBuffer final : public Resource {
  public:
    // Maps `size` bytes from `offset` (0 and 0: the whole buffer). Locks may nest.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* description) const;

  private:
    friend class Device;

    VertexBuffer(Device& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBuffer() override = default;

    UINT length_; // bytes
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    std::unique_ptr<std::uint8_t[]> memory_;
    int lockDepth_ = 0;
};

} // namespace host::gfx
