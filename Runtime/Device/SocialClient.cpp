#include "Runtime/Device/SocialClient.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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
    m_Policy = policy;
    m_Initialized = false;
    m_LoggedIn = false;
    m_OfflineReported = false;
    m_AppId.clear();
    m_Posts.clear();
    m_RecordFile.clear();
    m_RecordFaultReported = false;
    m_RecordStream = false;
    m_RecordWriter.Close();
}

bool SocialClient::SetRecordFile(const std::string& path, std::string& error)
{
    m_RecordWriter.Close();
    m_RecordFile = path;
    m_RecordFaultReported = false;
    // A pipe is opened now and kept for the run: its reader must be there
    // at start (never waited for), and would take a close after each post
    // for the stream's end. A file is opened for each post, so that a
    // missing folder is said at the first post and the game plays on.
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return true;
    std::string reason;
    if (m_RecordWriter.Open(AT_FDCWD, path, O_APPEND, reason))
        return true;
    error = CannotWriteLine(reason);
    return false;
}

std::string SocialClient::CannotWriteLine(const std::string& reason) const
{
    return "The social record '" + m_RecordFile + "' cannot be written: " + reason;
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
    // A stream that failed once (a reader that stopped or left) is given
    // up: no later post waits for it again.
    if (m_RecordFaultReported && m_RecordStream)
        return;
    std::string reason;
    const bool kept = m_RecordWriter.IsOpen();
    m_RecordStream = kept;
    bool written = kept || m_RecordWriter.Open(AT_FDCWD, m_RecordFile, O_CREAT | O_APPEND, reason);
    if (written)
    {
        m_RecordStream = !m_RecordWriter.IsRegularFile();
        written = m_RecordWriter.WriteAll(line.data(), line.size(),
                                          "the program reading the social record stopped reading", reason);
    }
    // A file is closed after each post; a kept pipe only once it failed.
    if (!written || !m_RecordStream)
        m_RecordWriter.Close();
    if (written || m_RecordFaultReported)
        return;
    m_RecordFaultReported = true;
    ErrorString(CannotWriteLine(reason) + (m_RecordStream ? "; the posts that follow are kept in the game only" : ""));
}
