#include "host/gfx/Resource.h"

#include "host/gfx/Device.h"

namespace host::gfx {

Resource::Resource(Device& device) : device_(&device) {
    device.AddRef();
}

ULONG Resource::Release() {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // The device reference goes with the last public one, even while the device still binds
        // this resource (otherwise the binding and the reference would keep each other alive).
        Device* device = device_;
        dropBinding();
        device->Release();
    }
    return left;
}

void Resource::dropBinding() {
    if (internalRefs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

} // namespace host::gfx
