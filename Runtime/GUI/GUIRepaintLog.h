#pragma once
// What the immediate-mode GUI drew in its last repaint, for play scripts and
// test hosts that find controls by what they show. While recording is on,
// every repaint of the GUI manager starts a fresh record, and the managed GUI
// adds one entry per style draw and per texture draw, in draw order, with
// the rectangle it covers on the screen. Off, nothing is kept and the draws
// cost one check each. Main thread only.

#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"

struct GUIRepaintEntry
{
    enum Kind
    {
        kStyleDraw = 0,
        kTextureDraw = 1,
    };
    Kind kind = kStyleDraw;
    // Screen pixels, origin top left: the GUI's own coordinates once the
    // clip stack and the GUI matrix are applied.
    Rectf screenRect;
    std::string text;
    // The style's name; empty for a texture draw.
    std::string style;
    // The image's name; empty without one.
    std::string image;
    // The font the style draws its text in; empty for a texture draw.
    std::string font;
    // Drawn by a control that takes presses (button, toggle, field, grid
    // cell, slider): its rectangle is where a finger hits it.
    bool pressable = false;
    // The font's size in screen pixels once the GUI matrix is applied; 0
    // for a texture draw or without a font.
    float fontPixelSize = 0.0f;
};

class GUIRepaintLog
{
public:
    void SetRecording(bool recording);
    bool IsRecording() const { return m_Recording; }

    // The GUI manager's repaint starts here; the previous record goes.
    void BeginRepaint();
    void Add(const GUIRepaintEntry& entry);

    // The entries of the latest repaint (so far, while it runs).
    const std::vector<GUIRepaintEntry>& GetEntries() const { return m_Entries; }
    // Repaints recorded since recording was turned on.
    int GetRepaintCount() const { return m_RepaintCount; }

private:
    bool m_Recording = false;
    int m_RepaintCount = 0;
    std::vector<GUIRepaintEntry> m_Entries;
};

GUIRepaintLog& GetGUIRepaintLog();

// One entry as a line a person reads: kind, text, style, rectangle, font
// and its pixel size, image, and whether it is pressable.
std::string DescribeGUIRepaintEntry(const GUIRepaintEntry& entry);
