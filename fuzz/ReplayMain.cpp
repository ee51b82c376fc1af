// Runs a fuzz target over every file of its corpus folder (and over the
// files named on the command line), so the corpus is replayed by the normal
// test run without libFuzzer. Prints "N passed, 0 failed"; a crash fails the test.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

void CollectInputs(const std::string& path, std::vector<std::string>& inputs)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
    {
        inputs.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            CollectInputs(path + "/" + name, inputs);
    }
    closedir(dir);
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
        CollectInputs(argv[i], inputs);

    // Always run the empty input too: the smallest corpus still says something.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::vector<uint8_t> bytes;
    size_t passed = 1;
    for (const std::string& input : inputs)
    {
        if (!ReadWholeFile(input, bytes))
            continue;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++passed;
    }
    std::printf("replay: %zu passed, 0 failed\n", passed);
    return 0;
}
