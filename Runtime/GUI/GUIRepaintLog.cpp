/*
 * Holds the draws of the latest repaint and turns one of them into a readable line. BeginRepaint
 * empties the list that the Add calls after it fill, and while recording is off both leave the log
 * unchanged.
 */
#include "Runtime/GUI/GUIRepaintLog.h"

#include <cstdio>

void GUIRepaintLog::SetRecording(bool recording)
{
    // Any call, even one that repeats the current setting, drops the kept entries and restarts the
    // count at zero.
    m_Recording = recording;
    m_RepaintCount = 0;
    m_Entries.clear();
}

void GUIRepaintLog::BeginRepaint()
{
    if (!m_Recording)
        return;
    // Cleared, not freed: the next repaint reuses the storage.
    m_Entries.clear();
    ++m_RepaintCount;
}

void GUIRepaintLog::Add(const GUIRepaintEntry& entry)
{
    if (m_Recording)
        m_Entries.push_back(entry);
}

GUIRepaintLog& GetGUIRepaintLog()
{
    static GUIRepaintLog log;
    return log;
}

std::string DescribeGUIRepaintEntry(const GUIRepaintEntry& entry)
{
    char rect[128];
    std::snprintf(rect, sizeof(rect), "(%g, %g, %g, %g)", entry.screenRect.x, entry.screenRect.y,
                  entry.screenRect.width, entry.screenRect.height);
    // Name, text, font and image are left out when empty, so a line has no fixed number of parts.
    std::string line = entry.kind == GUIRepaintEntry::kTextureDraw ? "texture" : "style";
    if (!entry.style.empty())
        line += " " + entry.style;
    if (!entry.text.empty())
        line += " \"" + entry.text + "\"";
    line += std::string(" ") + rect;
    if (!entry.font.empty())
    {
        char size[32];
        std::snprintf(size, sizeof(size), " %gpx", entry.fontPixelSize);
        line += " font " + entry.font + size;
    }
    if (!entry.image.empty())
        line += " image " + entry.image;
    if (entry.pressable)
        line += " pressable";
    return line;
}
