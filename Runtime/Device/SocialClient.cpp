#include "Runtime/Device/SocialClient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"

bool ParseSocialPolicy(const std::string& text, SocialPolicy& policy)
{
    if (text == "accept")
        policy = SocialPolicy::Accept;
    else if (text == "deny")
        policy = SocialPolicy::Deny;
    else if (text == "offline")
        policy = SocialPolicy::Offline;
    else
        return false;
    return true;
}

std::string EscapeSocialRecordField(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '\\': escaped += "\\\\"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

SocialClient& SocialClient::Get()
{
    static SocialClient client;
    return client;
}

void SocialClient::Reset(SocialPolicy policy)
{
    *this = SocialClient();
    m_Policy = policy;
}

void SocialClient::SetRecordFile(const std::string& path)
{
    m_RecordFile = path;
    m_RecordFaultReported = false;
}

bool SocialClient::Offline()
{
    if (m_Policy != SocialPolicy::Offline)
        return false;
    if (!m_OfflineReported)
    {
        m_OfflineReported = true;
        LogString("The social network is offline: its calls do nothing");
    }
    return true;
}

void SocialClient::Initialize(const std::string& appId)
{
    if (Offline() || m_Initialized)
        return;
    m_Initialized = true;
    m_AppId = appId;
}

bool SocialClient::LogIn()
{
    if (Offline())
        return false;
    if (!m_Initialized)
    {
        ErrorString("Social log-in before the client was initialised with the application's identifier");
        return false;
    }
    if (m_Policy == SocialPolicy::Accept)
        m_LoggedIn = true;
    return m_LoggedIn;
}

void SocialClient::LogOut()
{
    if (Offline())
        return;
    m_LoggedIn = false;
}

bool SocialClient::PostLink(const std::string& message, const std::string& link, const std::string& caption)
{
    if (Offline() || !m_LoggedIn)
        return false;
    SocialPost post{m_AppId, message, link, caption};
    LogString("Social post: " + message + " | " + link + " | " + caption);
    m_Posts.push_back(post);
    AppendRecord(post);
    return true;
}

void SocialClient::AppendRecord(const SocialPost& post)
{
    if (m_RecordFile.empty())
        return;
    const std::string line = "post\t" + EscapeSocialRecordField(post.appId) + "\t" +
                             EscapeSocialRecordField(post.message) + "\t" + EscapeSocialRecordField(post.link) +
                             "\t" + EscapeSocialRecordField(post.caption) + "\n";
    errno = 0;
    FILE* file = std::fopen(m_RecordFile.c_str(), "ab");
    bool written = file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    int fault = errno;
    if (file != nullptr && std::fclose(file) != 0 && written)
    {
        written = false;
        fault = errno;
    }
    if (written || m_RecordFaultReported)
        return;
    m_RecordFaultReported = true;
    ErrorString("The social record '" + m_RecordFile + "' cannot be written: " +
                std::strerror(fault != 0 ? fault : EIO));
}
