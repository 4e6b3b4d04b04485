// The display of the present tests on Windows: the desktop, always there.

#include "windowPresent.h"

namespace gfxtest {

bool presentDisplayAvailable(std::string& problem) {
    problem.clear();
    return true;
}

} // namespace gfxtest
