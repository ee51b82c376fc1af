#pragma once
// The names of the key codes 0-529 as stored axes and scripts spell them.
// One process-wide pair of maps, built on first use and read-only afterwards.

#include <string>

enum
{
    kKeyCodeCount = 530,
    // Mouse button b is key code kMouseButton0 + b.
    kMouseButton0 = 323,
};

// 0 when the name is not in the table (names are case-sensitive).
int KeyNameToKeyCode(const std::string& name);
// "" for 0 and for every code without a name (and for codes outside 0-529).
std::string KeyCodeToKeyName(int code);
// The number of named codes.
int KeyNameCount();
// Builds the maps if nothing has yet; later calls do nothing.
void BuildKeyNameTable();
