#pragma once
// The fixture of the tests of what mdtool prints for people: a disk named and titled in
// Windows-1252, and environment variables removed for a while.

#include "diskTestSupport.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tooltest {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Removes an environment variable for the life of the object (the tool inherits the test's).
class WithoutVariable {
  public:
    explicit WithoutVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            saved_ = value;
        testsupport::removeVariable(name);
    }
    ~WithoutVariable() {
        if (saved_)
            (void)testsupport::setVariable(name_, *saved_);
    }
    WithoutVariable(const WithoutVariable&) = delete;
    WithoutVariable& operator=(const WithoutVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

class MessageText : public DiskToolTest {
  protected:
    // One song, named and titled in Windows-1252, with an intro of a quarter second.
    void writeDisk(const std::string& fileName, const std::string& title) {
        content::DiskDescription disk;
        disk.title = "Caf\xe9";
        disk.songs.push_back({.fileName = fileName, .title = title, .isStream = false, .moduleFlags = 0});
        content::LayerRecord layer;
        layer.intervals.push_back({0, 11025});
        disk.scenes.push_back({{layer}});
        writeArchive("disk.mdp", disk, {});
    }
};

} // namespace tooltest
