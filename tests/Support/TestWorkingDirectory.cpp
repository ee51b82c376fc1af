/*
 * Creates the build-tree work folder and makes it the current directory, from a static initializer
 * unless NIVEX_TEST_ENTERS_WORK_DIR_ITSELF is defined. Scratch folders create their own parents.
 */
#include "Support/TestWorkingDirectory.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef NIVEX_TEST_WORK_DIR
#error "NIVEX_TEST_WORK_DIR names the program's folder under the build tree"
#endif

void EnterTestWorkingDirectory()
{
    // The error_code overload reports failure without throwing; a folder that is still missing
    // then shows up as a failed chdir.
    std::error_code error;
    std::filesystem::create_directories(NIVEX_TEST_WORK_DIR, error);
    if (chdir(NIVEX_TEST_WORK_DIR) != 0)
        std::fprintf(stderr, "Cannot enter the test folder %s\n", NIVEX_TEST_WORK_DIR);
}

std::string MakeScratchFolder(const std::string& prefix)
{
    const std::string scratch = std::string(NIVEX_TEST_WORK_DIR) + "/scratch";
    std::error_code error;
    std::filesystem::create_directories(scratch, error);
    // mkdtemp overwrites the six X's in place, so this string becomes the returned path.
    std::string pattern = scratch + "/" + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
    {
        std::fprintf(stderr, "Cannot make a scratch folder in %s\n", scratch.c_str());
        return std::string();
    }
    return pattern;
}

#ifndef NIVEX_TEST_ENTERS_WORK_DIR_ITSELF
namespace
{
const bool gEnteredTestWorkingDirectory = (EnterTestWorkingDirectory(), true);
}
#endif
