#include "tools/GameData/ShaderReportCapture.h"

#include <atomic>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
thread_local ShaderReportCapture* t_Capture = nullptr;
// The hook set before the first capture, which reports of other threads
// (and of this one outside a capture) still pass through.
std::atomic<LogMessageHook> s_PreviousHook(nullptr);
std::atomic<bool> s_Installed(false);
} // namespace

ShaderReportCapture::ShaderReportCapture() : m_Outer(t_Capture)
{
    if (!s_Installed.exchange(true))
    {
        s_PreviousHook.store(GetLogMessageHook());
        SetLogMessageHook(&ShaderReportCapture::Take);
    }
    t_Capture = this;
}

ShaderReportCapture::~ShaderReportCapture()
{
    t_Capture = m_Outer;
}

void ShaderReportCapture::Take(std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                               int& errorNumber, std::string& file, int& line, int& mode, int& instanceID)
{
    if (t_Capture == nullptr)
    {
        if (LogMessageHook previous = s_PreviousHook.load())
            previous(message, stackTrace, consoleStackTrace, errorNumber, file, line, mode, instanceID);
        return;
    }
    if (!message.empty())
        t_Capture->m_Messages.push_back(message);
    message.clear();
    mode = 0;
}
