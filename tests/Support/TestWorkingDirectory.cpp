// Every test program runs in its own folder under the build tree, whatever
// folder it was started from: the runtime writes its crash reports
// (mono_crash.*) into the working directory, and nothing a test run leaves
// behind may land in the source tree. Compiled into each test program.

#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <filesystem>

#ifndef NIVEX_TEST_WORK_DIR
#error "NIVEX_TEST_WORK_DIR names the program's folder under the build tree"
#endif

namespace
{
struct EnterTestWorkingDirectory
{
    EnterTestWorkingDirectory()
    {
        std::error_code error;
        std::filesystem::create_directories(NIVEX_TEST_WORK_DIR, error);
        if (chdir(NIVEX_TEST_WORK_DIR) != 0)
            std::fprintf(stderr, "Cannot enter the test folder %s\n", NIVEX_TEST_WORK_DIR);
    }
};
const EnterTestWorkingDirectory gEnterTestWorkingDirectory;
}
