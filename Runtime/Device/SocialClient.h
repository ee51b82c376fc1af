#pragma once
// The social network's sharing client as the desktop player offers it: a
// local stand-in that answers the game's five calls after a policy chosen
// by the shell (a player option or a test), reaching no network. It keeps
// only the logged-in flag, the application identifier and the posts made;
// a run starts logged out. With a record file each post is also appended
// to it, one line a post.

#include <string>
#include <vector>

#include "Runtime/Utilities/UserFileWriter.h"

enum class SocialPolicy
{
    // A log-in succeeds.
    Accept,
    // A log-in is refused: the flag stays clear.
    Deny,
    // No service at all: every call does nothing (reported once).
    Offline,
};

// "accept", "deny" or "offline"; false for any other text.
bool ParseSocialPolicy(const std::string& text, SocialPolicy& policy);

struct SocialPost
{
    std::string appId;
    std::string message;
    std::string link;
    std::string caption;
};

class SocialClient
{
public:
    // The one client the entry points answer from.
    static SocialClient& Get();

    // Back to a fresh run's state under the policy: logged out, not
    // initialised, no posts, no record file, nothing reported yet.
    void Reset(SocialPolicy policy);
    SocialPolicy GetPolicy() const { return m_Policy; }
    // Posts are appended to this file from now on; "" for none. A named
    // pipe must have its reader already: false, with the line to print,
    // when it has none.
    bool SetRecordFile(const std::string& path, std::string& error);

    // Keeps the application's identifier; again with any identifier, it
    // changes nothing.
    void Initialize(const std::string& appId);
    bool IsLoggedIn() const { return m_LoggedIn; }
    // Under Accept sets the flag. Before Initialize it is refused with an
    // error. Answers the flag afterwards.
    bool LogIn();
    void LogOut();
    // True when the post was made: logged in, not offline.
    bool PostLink(const std::string& message, const std::string& link, const std::string& caption);

    const std::vector<SocialPost>& GetPosts() const { return m_Posts; }

private:
    // True (after reporting it once) when the policy is Offline.
    bool Offline();
    void AppendRecord(const SocialPost& post);
    std::string CannotWriteLine(const std::string& reason) const;

    SocialPolicy m_Policy = SocialPolicy::Accept;
    bool m_Initialized = false;
    bool m_LoggedIn = false;
    bool m_OfflineReported = false;
    bool m_RecordFaultReported = false;
    // The record is a pipe's or a device's stream, not a file.
    bool m_RecordStream = false;
    std::string m_AppId;
    std::string m_RecordFile;
    std::vector<SocialPost> m_Posts;
    // A pipe, open from SetRecordFile for the run; a file only during a post.
    UserFileWriter m_RecordWriter;
};

// A field of a record line: backslash, tab, CR and LF as \\, \t, \r, \n.
std::string EscapeSocialRecordField(const std::string& text);
