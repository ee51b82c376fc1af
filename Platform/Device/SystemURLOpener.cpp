#include "Platform/Device/SystemURLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

extern char** environ;

namespace
{
void OpenURLFromEngine(const std::string& url)
{
    OpenURLWithDesktop(url);
}
} // namespace

bool IsSystemOpenableURL(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = ToLowerString(url.substr(0, colon));
    // A control character could end the argument early in the handler's own
    // processing; such a URL is malformed anyway.
    for (char c : url)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool OpenURLWithDesktop(const std::string& url)
{
    if (!IsSystemOpenableURL(url))
    {
        ErrorString("Refusing to open the URL '" + url + "': only http, https and mailto URLs are opened");
        return false;
    }
    // An argument vector, never a shell command line: the URL cannot be
    // read as shell syntax, and it begins with its scheme, so it is never
    // taken for an option.
    std::vector<char> program(std::begin("xdg-open"), std::end("xdg-open"));
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back('\0');
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int result = posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ);
    if (result != 0)
    {
        ErrorString(StringPrintf("Could not start xdg-open to open the URL '%s': %s", url.c_str(), std::strerror(result)));
        return false;
    }
    // Some desktops' xdg-open stays until the browser exits: the child is
    // reaped on a thread of its own so the player never waits for it.
    std::thread([child, url]() {
        int status = 0;
        while (waitpid(child, &status, 0) == -1 && errno == EINTR)
        {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ErrorString("xdg-open could not open the URL '" + url + "'");
    }).detach();
    return true;
}

void InstallDesktopURLOpener()
{
    SetSystemURLOpener(&OpenURLFromEngine);
}

void InstallLoggingURLOpener()
{
    SetSystemURLOpener([](const std::string& url) { LogString("Open URL: " + url); });
}
