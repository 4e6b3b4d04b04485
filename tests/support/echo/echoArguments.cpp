// A child for the tests of tests/support: writes each argument it was given (argument 0 left
// out) between brackets, one a line, then the working directory and the variable MD_CHILD, and
// exits with the code its first argument names when that is a number.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        std::printf("[%s]\n", argv[i]);
    std::error_code error;
    std::printf("dir=%s\n", std::filesystem::current_path(error).string().c_str());
    const char* variable = std::getenv("MD_CHILD");
    std::printf("MD_CHILD=%s\n", variable ? variable : "(none)");
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
