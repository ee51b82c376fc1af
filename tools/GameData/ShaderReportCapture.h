#pragma once
// What the shader language reports on the log while the builder makes one
// shader ("Undefined Queue: 'Transparnt'") is taken off the console and kept,
// so that the builder lists it as its own line naming the shader's file and
// refuses the build. Only the reports of the thread that holds the capture
// are taken; the others go on to the hook that was set before.

#include <string>
#include <vector>

class ShaderReportCapture
{
public:
    ShaderReportCapture();
    ~ShaderReportCapture();
    ShaderReportCapture(const ShaderReportCapture&) = delete;
    ShaderReportCapture& operator=(const ShaderReportCapture&) = delete;

    // The reported messages, in order.
    const std::vector<std::string>& Messages() const { return m_Messages; }

private:
    static void Take(std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                     int& errorNumber, std::string& file, int& line, int& mode, int& instanceID);

    std::vector<std::string> m_Messages;
    ShaderReportCapture* m_Outer;
};
