/*
 * The callback is a plain static function with no object of its own, so it finds the live capture
 * through a shared static pointer and appends to that capture's entries. Captures must not
 * overlap: a second one takes over the pointer and the slot, and its destructor clears both.
 */
#pragma once
// Collects every message reported on the main thread while it lives, through
// the managed-log callback slot (the managed runtime is not running in tests).

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int logType;
    };

    LogCapture()
    {
        Current() = this;
        SetManagedLogCallback(&LogCapture::Receive, true);
    }
    ~LogCapture()
    {
        // The callback goes first, so no message arrives after the pointer is cleared.
        SetManagedLogCallback(nullptr, false);
        Current() = nullptr;
    }
    // A copy's destructor would end the original's capture.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    size_t Count(const std::string& message) const
    {
        // The whole message must match, not a part of it.
        return size_t(std::count_if(m_Entries.begin(), m_Entries.end(),
                                    [&](const Entry& e) { return e.message == message; }));
    }
    bool Contains(const std::string& message) const { return Count(message) != 0; }
    void Clear() { m_Entries.clear(); }

private:
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Receive(const std::string& message, const std::string&, int logType)
    {
        if (Current() != nullptr)
            Current()->m_Entries.push_back({message, logType});
    }

    std::vector<Entry> m_Entries;
};
