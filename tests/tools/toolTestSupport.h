#pragma once
// Runs programs (the real mdtool among them) inside a temporary folder of the test's own.

#include "platform/pathText.h"
#include "tests/support/childProcess.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int exitCode = -1; // 127 when the program could not be started
    std::string out;
    std::string err;
};

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::makeTemporaryDirectory("mdtool-test");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs `program` (searched on PATH) with `arguments` inside the temporary folder, with no
    // standard input; its standard output and error come back in the result.
    Result run(const std::string& program, const std::vector<std::string>& arguments) {
        const std::string outPath = path(".stdout");
        const std::string errPath = path(".stderr");
        testsupport::ChildOptions options;
        options.workingDirectory = dir_;
        options.searchPath = true;
        options.input = testsupport::StreamTarget::discard();
        options.output = testsupport::StreamTarget::file(outPath);
        options.error = testsupport::StreamTarget::file(errPath);
        Result result;
        testsupport::ChildProcess child;
        if (child.start(program, arguments, options)) {
            const testsupport::ChildExit end = child.wait().value_or(testsupport::ChildExit{});
            result.exitCode = end.exited ? end.code : 128 + end.signal;
        } else {
            result.exitCode = 127;
        }
        result.out = read(".stdout");
        result.err = read(".stderr");
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        return result;
    }
    Result mdtool(const std::vector<std::string>& arguments) { return run(MDTOOL_PATH, arguments); }

    // Names are UTF-8, as mdtool takes them.
    void write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = platform::pathFromText(path(name));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(platform::pathFromText(path(name)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

} // namespace tooltest
