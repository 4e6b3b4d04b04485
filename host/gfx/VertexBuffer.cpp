/*
 * Lock checks a byte range against the buffer's length and returns a pointer into the CPU copy,
 * counting nested locks; Unlock only lowers that count.
 */
#include "host/gfx/VertexBuffer.h"

#include "host/gfx/Device.h"

namespace host::gfx {

VertexBuffer::VertexBuffer(Device& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device), length_(length), usage_(usage), fvf_(fvf), pool_(pool) {}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (offset == 0 && size == 0)
        size = length_;
    // Comparing size with length_ - offset cannot overflow: length 100, offset 90, size 20 fails,
    // as 20 > 10. With length 0 every lock fails.
    if (offset >= length_ || size > length_ - offset)
        return D3DERR_INVALIDCALL;
    ++lockDepth_;
    *data = memory_.get() + offset;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    if (lockDepth_ == 0)
        return D3DERR_INVALIDCALL;
    --lockDepth_;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* description) const {
    if (!description)
        return D3DERR_INVALIDCALL;
    description->Format = D3DFMT_UNKNOWN;
    description->Type = D3DRTYPE_VERTEXBUFFER;
    description->Usage = usage_;
    description->Pool = pool_;
    description->Size = length_;
    description->FVF = fvf_;
    return D3D_OK;
}

} // namespace host::gfx
