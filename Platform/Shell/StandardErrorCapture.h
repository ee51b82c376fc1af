#pragma once
// Standard error held back while a library starts that writes its reasons
// there itself: the X connection library writes a refusing server's words
// straight to file descriptor 2. What was written is taken into the
// caller's own report instead of standing alone on the terminal.

#include <string>

class StandardErrorCapture
{
public:
    // From here on, file descriptor 2 writes into an unnamed file.
    StandardErrorCapture();
    // Gives back standard error; what was written and never taken goes on
    // to it, so nothing is lost.
    ~StandardErrorCapture();

    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Gives back standard error and returns what was written meanwhile.
    std::string Take();

private:
    void Restore();

    int m_Saved;
    int m_File;
    std::string m_Text;
    bool m_Taken;
};
