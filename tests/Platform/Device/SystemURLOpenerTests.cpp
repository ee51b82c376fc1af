/*
 * Checks which URLs may be handed to the desktop and that an accepted one arrives unchanged. The
 * first tests need no child process: they ask the scheme check directly and read the log after a
 * refusal. The fixture puts its own xdg-open first on the PATH, and its test sends a URL through
 * the installed opener, then compares what that script wrote down.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Platform/Device/SystemURLOpener.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
TEST(SystemURLOpener, OnlyWebAndMailSchemesAreOpenable)
{
    // The scheme is matched without regard to case, and a good scheme is not enough: the last
    // entry is refused for its line break.
    const struct
    {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/a?b=1", true},
        {"mailto:someone@example.invalid", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"fb123://authorize", false},
        {"-help", false},
        {"example.invalid", false},
        {"", false},
        {"https://example.invalid/\nsecond", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.openable, IsSystemOpenableURL(c.url)) << c.url;
}

TEST(SystemURLOpener, RefusedSchemeIsLoggedAndStartsNothing)
{
    LogCapture log;
    EXPECT_FALSE(OpenURLWithDesktop("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains("Refusing to open the URL 'file:///etc/passwd': only http, https and mailto URLs are opened"));
}

// A stand-in xdg-open on the PATH records the one argument it receives.
class FakeDesktopOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string pattern = MakeScratchFolder("nivex-urlopener");
        ASSERT_FALSE(pattern.empty());
        m_Folder = pattern;
        m_Record = PathJoin(m_Folder, "argument.txt");
        // Writes the argument count and first argument to a side file, then renames it, so the
        // waiting test never sees a half-written record.
        const std::string script = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + m_Record + ".part'\nmv '" +
                                   m_Record + ".part' '" + m_Record + "'\n";
        const std::string program = PathJoin(m_Folder, "xdg-open");
        ASSERT_TRUE(WriteBytesToFile(script.data(), script.size(), program));
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        const char* path = getenv("PATH");
        m_SavedPath = path != nullptr ? path : "";
        // The old PATH stays behind the folder because the script itself needs mv.
        setenv("PATH", (m_Folder + ":" + m_SavedPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_SavedPath.c_str(), 1);
        DeleteFileOrFolderRecursive(m_Folder);
    }

    // The recorded "count|argument"; generous wait, the child runs on its own.
    std::string WaitForRecord()
    {
        // Gives up after 500 sleeps of 20 ms, about ten seconds.
        for (int i = 0; i < 500 && !FileExists(m_Record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string text;
        ReadStringFromFile(text, m_Record);
        return text;
    }

    std::string m_Folder;
    std::string m_Record;
    std::string m_SavedPath;
};

TEST_F(FakeDesktopOpenerTest, URLReachesTheOpenerAsOneArgumentUnreadByAShell)
{
    // A shell would split this at the spaces and run the touch, creating the file checked below.
    const std::string url = "https://example.invalid/a?b=1&c=$(touch " + PathJoin(m_Folder, "pwned") + ");'x' `id`";
    InstallDesktopURLOpener();
    OpenURLInSystem(url);
    EXPECT_EQ("1|" + url, WaitForRecord());
    // Checked after the wait, when the opener has already run.
    EXPECT_FALSE(FileExists(PathJoin(m_Folder, "pwned")));
    // Removes the installed opener so later tests do not inherit it.
    SetSystemURLOpener(nullptr);
}
} // namespace
