#pragma once
// host/gfx: Resource
//
// PLATFORM:     stands in for the reference counting of Direct3D resources (IUnknown AddRef and
//               Release on textures and vertex buffers).
// BUILT ON:     two atomic counts. The public count is what AddRef and Release change; while it
//               is above zero the resource holds a reference to its device, as Direct3D's do. The
//               device's bindings (SetTexture, SetStreamSource) hold internal references, so a
//               resource released while bound lives until it is unbound or the device goes.
// LIMITATIONS:  none beyond Direct3D's: releasing more often than referencing is a caller error.
// LEAVES OUT:   QueryInterface, private data, priorities.

#include "host/gfx/d3dTypes.h"

#include <atomic>

namespace host::gfx {

class Device;

// Base of the objects a device creates.
class Resource {
  public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    ULONG AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Returns the references left; at 0 the object is gone (or goes when the device unbinds it).
    ULONG Release();
    // The creating device, without a new reference.
    [[nodiscard]] Device* device() const { return device_; }

  protected:
    explicit Resource(Device& device); // takes a reference on the device
    virtual ~Resource() = default;

  private:
    friend class Device;
    void addBinding() { internalRefs_.fetch_add(1, std::memory_order_relaxed); }
    void dropBinding();

    Device* device_;
    std::atomic<ULONG> refs_{1};
    // One for the public references as a whole, plus one per binding in the device.
    std::atomic<ULONG> internalRefs_{1};
};

} // namespace host::gfx
