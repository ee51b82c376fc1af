// A window asked for where none can be made: no surface at all (never the
// off-screen one in its place, which would run the game unseen), and the
// reason the player's one line gives, with nothing else left on standard
// error (the Wayland library's complaint of a missing runtime folder, the X
// server's refusal).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/SDLWindowSurface.h"
#include "Platform/Shell/ShellSurface.h"
#include "Platform/Shell/StandardErrorCapture.h"
#include "tests/Support/TestWorkingDirectory.h"
#include "XvfbDisplay.h"

namespace
{
// Sets or unsets environment variables for a test and puts them back.
class EnvironmentChange
{
public:
    ~EnvironmentChange()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void Set(const std::string& name, const char* value)
    {
        const char* old = getenv(name.c_str());
        m_Saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

bool SomethingListensAt(const std::string& socketPath, bool abstract)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), socketPath.data(), socketPath.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + socketPath.size() + (abstract ? 1 : 0));
    const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    return listening;
}

// An X display number no server answers on, from 97 up.
std::string MissingDisplay()
{
    for (int number = 97;; ++number)
    {
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!SomethingListensAt(socketPath, true) && !SomethingListensAt(socketPath, false))
            return ":" + std::to_string(number);
    }
}

enum DisplayKind
{
    kNoDisplayNamed,
    kNoServer,
    kRefusingServer,
    kNoOpenGLVisual,
};

struct WindowRefusalCase
{
    const char* name;
    DisplayKind display;
    // The reason begins with this, SDL's words first.
    const char* reasonStart;
};

void PrintTo(const WindowRefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

class WindowRefusalTest : public ::testing::TestWithParam<WindowRefusalCase>
{
};

TEST_P(WindowRefusalTest, NoWindowGivesNoSurfaceAndTheReason)
{
    const WindowRefusalCase& row = GetParam();
    EnvironmentChange environment;
    environment.Set("MESA_SHADER_CACHE_DISABLE", "true");
    environment.Set("LIBGL_ALWAYS_SOFTWARE", "1");
    // Where SDL tried its Wayland driver, this would print the complaint.
    environment.Set("XDG_RUNTIME_DIR", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("DISPLAY", nullptr);
    std::unique_ptr<XvfbDisplay> server;
    std::string display;
    if (row.display == kNoServer)
    {
        display = MissingDisplay();
        environment.Set("DISPLAY", display.c_str());
    }
    else if (row.display == kRefusingServer || row.display == kNoOpenGLVisual)
    {
        XvfbOptions options;
        const std::string folder = MakeScratchFolder("window-refusal");
        if (row.display == kRefusingServer)
            options.cookieFile = folder + "/server.cookies";
        else
            options.depth = 8;
        server.reset(new XvfbDisplay(options));
        ASSERT_TRUE(server->Running()) << server->Failure();
        display = getenv("DISPLAY");
        // This client holds no cookie.
        environment.Set("XAUTHORITY", (folder + "/no-cookies").c_str());
    }

    GLSurfaceRequest request;
    request.width = 64;
    request.height = 48;
    std::string failure;
    std::unique_ptr<GLSurface> surface;
    std::string written;
    {
        StandardErrorCapture capture;
        surface = CreateShellSurface(request, false, &failure);
        written = capture.Take();
    }
    EXPECT_EQ(surface, nullptr) << "a surface where no window can be made";
    EXPECT_EQ(failure.rfind(row.reasonStart, 0), 0u) << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    EXPECT_EQ(written, "") << "left on standard error";
    EXPECT_EQ(WindowDisplayName(), display);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowRefusalTest,
    ::testing::Values(
        WindowRefusalCase{"no_display_named", kNoDisplayNamed, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        WindowRefusalCase{"no_server", kNoServer, "x11 not available: no display server accepted the connection"},
        // The server's own words, which the X library writes to standard
        // error, are in the reason.
        WindowRefusalCase{"refusing_server", kRefusingServer,
                          "x11 not available: Authorization required, but no authorization protocol specified"},
        // A display that cannot give an OpenGL ES window refuses as well:
        // the game was asked to show.
        WindowRefusalCase{"no_opengl_visual", kNoOpenGLVisual, "no 64x48 OpenGL ES 1.1 window: "}),
    [](const ::testing::TestParamInfo<WindowRefusalCase>& info) { return std::string(info.param.name); });

// A name the environment gives is the display, whichever kind, before any
// window is made.
TEST(WindowDisplayNameTest, NamesTheDisplayTheEnvironmentGives)
{
    struct Row
    {
        const char* x11;
        const char* wayland;
        const char* name;
    };
    for (const Row& row : {Row{":5", nullptr, ":5"}, Row{nullptr, "wayland-1", "wayland-1"},
                           Row{":5", "wayland-1", ":5"}, Row{"", "", ""}, Row{nullptr, nullptr, ""}})
    {
        EnvironmentChange environment;
        environment.Set("DISPLAY", row.x11);
        environment.Set("WAYLAND_DISPLAY", row.wayland);
        EXPECT_EQ(WindowDisplayName(), row.name) << (row.x11 ? row.x11 : "-") << " " << (row.wayland ? row.wayland : "-");
    }
}

// What a library writes while held back is given to the holder, or, not
// taken, passed on to standard error as it was: nothing is lost.
TEST(StandardErrorCaptureTest, TakesWhatWasWrittenOrPassesItOn)
{
    StandardErrorCapture outer;
    {
        StandardErrorCapture taken;
        ASSERT_EQ(write(STDERR_FILENO, "refused\n", 8), 8);
        std::fputs("buffered ", stderr);
        EXPECT_EQ(taken.Take(), "refused\nbuffered ");
    }
    {
        StandardErrorCapture untaken;
        ASSERT_EQ(write(STDERR_FILENO, "kept\n", 5), 5);
    }
    ASSERT_EQ(write(STDERR_FILENO, "after\n", 6), 6);
    EXPECT_EQ(outer.Take(), "kept\nafter\n");
}
} // namespace
