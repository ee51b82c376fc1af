#pragma once
// The native part of an immediate-mode GUI control-ID list: the in-game GUI
// keeps one, every script with OnGUI its own; the managed IDList holds the
// record's address.

#include <cstdint>
#include <vector>

struct GUIControlIDEntry
{
    int32_t hint;
    int32_t controlID;
};

struct NativeIDList
{
    uint32_t m_Cursor;
    std::vector<GUIControlIDEntry> m_Entries;
};
