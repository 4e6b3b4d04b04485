// mdtool: the authoring tool of the music disk. "mdtool COMMAND ARGUMENTS..."; each command is a
// row of the table below and a file of its own.

#include "host/os/process.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "vfs/librarySetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tools {

namespace {

struct Command {
    const char* name;
    const char* arguments; // as shown in the usage
    const char* summary;
    std::size_t minArguments;
    std::size_t maxArguments;
    int (*run)(Arguments arguments);
};

constexpr Command kCommands[] = {
    {"ls", "ARCHIVE", "list the entries: method, compressed size, size, CRC-32, name", 1, 1, listEntries},
    {"cat", "ARCHIVE ENTRY", "write an entry's bytes to standard output", 2, 2, catEntry},
    {"add", "ARCHIVE FILE [NAME]", "append FILE, deflated, as NAME (default: its file name); creates ARCHIVE",
     2, 3, addEntry},
    {"probe", "FILE...", "what the audio engine sees in each song file, and its decode speed", 1,
     ~std::size_t(0), probeFiles},
    {"build", "DISK.yaml -o OUT [--player PATH] [--single-file]",
     "a finished disk from a YAML description: OUT.mdp, music/ beside it, the player as OUT (OUT.exe for a "
     "Windows player); --single-file: only OUT, the player with the archive and the songs inside",
     3, 6,
     buildDisk},
    {"pack", "DISK -o OUT [--player PATH]",
     "one file holding the player, the disk's archive and its songs, from a disk's archive with music/ "
     "beside it, or from a folder holding one",
     3, 5, packDisk},
    {"dump", "ARCHIVE -o DIR", "DIR/disk.yaml and the files it names; build gives the same musicdisk.cfg", 3,
     3, dumpDisk},
    {"check", "ARCHIVE | DISK.yaml",
     "report the disk's problems as errors and warnings (exit code 1 on an error)", 1, 1, checkDiskContent},
    {"render", "ARCHIVE --time T -o PNG [options]",
     "a PNG of the disk at song time T (seconds), drawn off screen as the player shows it; "
     "--song N, --size WxH, --frames K --every DT (FRAME-000.png...)",
     1, 13, renderFrames},
};

void printUsage(std::FILE* out) {
    std::fputs("usage: mdtool COMMAND ARGUMENTS...\n\ncommands:\n", out);
    for (const Command& command : kCommands)
        std::fprintf(out, "  %-6s %-34s %s\n", command.name, command.arguments, command.summary);
    std::fputs("  help   [COMMAND]                          show this text, or one command's usage\n"
               "  --version                                 show the version\n"
               "\nExit code 0 on success, 1 on failure (with a message on standard error).\n",
               out);
}

const Command* findCommand(const char* name) {
    for (const Command& command : kCommands)
        if (std::strcmp(command.name, name) == 0)
            return &command;
    return nullptr;
}

int help(Arguments arguments) {
    if (arguments.empty()) {
        printUsage(stdout);
        return 0;
    }
    const Command* command = findCommand(arguments[0]);
    if (!command)
        return fail("unknown command '%s'", arguments[0]);
    std::printf("usage: mdtool %s %s\n  %s\n", command->name, command->arguments, command->summary);
    return 0;
}

} // namespace

int run(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 1;
    }
    const char* name = argv[1];
    const Arguments arguments(argv + 2, std::size_t(argc - 2));
    if (std::strcmp(name, "help") == 0 || std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0)
        return help(arguments);
    if (std::strcmp(name, "--version") == 0) {
        std::printf("mdtool %s\n", MD_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const Command* command = findCommand(name);
    if (!command) {
        fail("unknown command '%s'", name);
        printUsage(stderr);
        return 1;
    }
    // "mdtool COMMAND --help" (anywhere among its arguments) or "mdtool COMMAND -h": its usage.
    const bool wantsHelp = std::any_of(arguments.begin(), arguments.end(),
                                       [](const char* argument) { return std::strcmp(argument, "--help") == 0; });
    if (wantsHelp || (!arguments.empty() && std::strcmp(arguments[0], "-h") == 0)) {
        std::string commandName = command->name;
        char* const helpArguments[] = {commandName.data()};
        return help(Arguments(helpArguments));
    }
    if (arguments.size() < command->minArguments || arguments.size() > command->maxArguments) {
        fail("%s: wrong number of arguments", command->name);
        std::fprintf(stderr, "usage: mdtool %s %s\n", command->name, command->arguments);
        return 1;
    }
    vfs::startLibrary(); // as the player sets the library up
    const int exitCode = command->run(arguments);
    vfs::stopLibrary();
    return exitCode;
}

} // namespace tools

int main(int argc, char** argv) {
    // `cat` writes an entry's bytes; messages end in "\n" on every system.
    host::os::useBinaryStandardStreams();
    // The arguments as UTF-8, as the tool takes every name: the C library's argv is in the ANSI
    // code page on Windows. The process's own record of them has them so on every system.
    std::string block = host::os::argumentBlock();
    std::vector<char*> arguments;
    for (std::size_t at = 0; at < block.size(); at += std::strlen(block.data() + at) + 1)
        arguments.push_back(block.data() + at);
    if (arguments.size() != std::size_t(argc))
        return tools::run(argc, argv); // not readable here: the C library's are the best there are
    arguments.push_back(nullptr);
    return tools::run(argc, arguments.data());
}
