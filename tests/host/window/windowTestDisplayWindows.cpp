// The display of the window tests on Windows: the desktop, always there.

#include "windowTestSupport.h"

namespace wintest {

bool displayAvailable() {
    return true;
}

} // namespace wintest
