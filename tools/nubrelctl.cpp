// nubrelctl: command-line access to the converter's configuration data.
//
//   nubrelctl default-image FILE   write the 512-byte default configuration image to FILE
//
// Exit status: 0 done, 1 failure (I/O, converter), 64 wrong usage.

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/ConfigImage.h"
#include "model/KeyTable.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 64;

// Writes all bytes to a file and closes it, reporting the first failure on stderr.
bool WriteFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "nubrelctl: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "nubrelctl: cannot write %s: %s\n", path,
                     std::strerror(!written ? writeErrno : errno));
        return false;
    }
    return true;
}

int DefaultImage(int argc, char** argv)
{
    if (argc != 1)
        return -1;
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return WriteFile(argv[0], image.data(), image.bytes.size()) ? kExitOk : kExitFailure;
}

// One subcommand: its name, its argument synopsis, and its handler, which gets the
// arguments after the name and returns an exit status, or -1 for wrong usage.
struct Command {
    std::string_view name;
    const char* synopsis;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"default-image", "FILE", DefaultImage},
};

void PrintUsage()
{
    std::fprintf(stderr, "usage:");
    bool first = true;
    for (const Command& command : kCommands) {
        std::fprintf(stderr, "%s nubrelctl %.*s %s\n", first ? "" : "      ", static_cast<int>(command.name.size()),
                     command.name.data(), command.synopsis);
        first = false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        const std::string_view name = argv[1];
        for (const Command& command : kCommands) {
            if (command.name != name)
                continue;
            const int status = command.run(argc - 2, argv + 2);
            if (status >= 0)
                return status;
            break;
        }
    }
    PrintUsage();
    return kExitUsage;
}
