#include "content/musicFolder.h"

namespace content {

namespace {

// True when `name` is a ".." path component: the whole text between separators ('/' or '\').
bool isParentComponent(const char* begin, const char* end) {
    return end - begin == 2 && begin[0] == '.' && begin[1] == '.';
}

} // namespace

const char* songFileNameProblem(const char* name) {
    if (name[0] == '/' || name[0] == '\\')
        return "is absolute";
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (isParentComponent(component, p))
                return "has a \"..\" component";
            if (*p == '\0')
                return nullptr;
            component = p + 1;
        }
    }
}

} // namespace content
