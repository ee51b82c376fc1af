#pragma once
// A virtual X display of the test's own: Xvfb started on a free display
// number (it names the one it took), DISPLAY pointed at it, and stopped
// again, DISPLAY restored, when the object goes. It leaves no files (but
// the cookie file a refusing one is asked for): no lock file, and it
// listens only on the abstract local socket.

#include <string>
#include <sys/types.h>

struct XvfbOptions
{
    // Bits per pixel of the screen (8 offers no visual an OpenGL window can
    // take).
    int depth = 24;
    // Where set, the server admits only the clients that hold the cookie it
    // is started with, written to this file; every other one is refused.
    std::string cookieFile;
};

class XvfbDisplay
{
public:
    explicit XvfbDisplay(const XvfbOptions& options = XvfbOptions());
    ~XvfbDisplay();

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when Xvfb is missing or did not start (the reason in Failure()).
    bool Running() const { return m_Pid > 0; }
    const std::string& Failure() const { return m_Failure; }

private:
    pid_t m_Pid;
    std::string m_Failure;
    bool m_HadDisplay;
    std::string m_PreviousDisplay;
};
