#include "vfs/StreamFilter.h"

#include "vfs/Stream.h"

namespace vfs {

StreamFilter::~StreamFilter() {
    // The derived part is gone: its hooks and its read and write cannot run any more, so the
    // filter only leaves the chains. Filters that flush on detach detach in their own destructor.
    if (host_)
        host_->forgetFilter(*this);
}

void StreamFilter::enable() {
    if (enabled_)
        return;
    enabled_ = true;
    if (host_)
        host_->rebuildChains();
}

void StreamFilter::disable() {
    if (!enabled_)
        return;
    enabled_ = false;
    if (host_)
        host_->rebuildChains();
}

} // namespace vfs
