/*
 * Translates between key codes and their names with one table shared by the process. The
 * constructor fills the code-to-name vector first and derives the reverse map from it, so a new
 * name needs adding in one place only. Lookups in both directions go through the same accessor,
 * which builds the table on first use.
 */
#include "Runtime/Input/KeyNames.h"

#include <map>
#include <vector>

#include "Runtime/Utilities/Word.h"

namespace
{
struct KeyNameTable
{
    std::vector<std::string> codeToName;
    std::map<std::string, int> nameToCode;

    KeyNameTable() : codeToName(kKeyCodeCount)
    {
        // Irregular names are listed one by one; the regular runs below fill the gaps between
        // them, such as 282 to 296 for the function keys.
        const struct
        {
            int code;
            const char* name;
        } fixedNames[] = {
            {8, "backspace"},     {9, "tab"},           {12, "clear"},        {13, "return"},
            {19, "pause"},        {27, "escape"},       {32, "space"},        {127, "delete"},
            {266, "[.]"},         {267, "[/]"},         {268, "[*]"},         {269, "[-]"},
            {270, "[+]"},         {271, "enter"},       {272, "equals"},      {273, "up"},
            {274, "down"},        {275, "right"},       {276, "left"},        {277, "insert"},
            {278, "home"},        {279, "end"},         {280, "page up"},     {281, "page down"},
            {300, "numlock"},     {301, "caps lock"},   {302, "scroll lock"}, {303, "right shift"},
            {304, "left shift"},  {305, "right ctrl"},  {306, "left ctrl"},   {307, "right alt"},
            {308, "left alt"},    {309, "right cmd"},   {310, "left cmd"},    {311, "left super"},
            {312, "right super"}, {313, "alt gr"},      {314, "compose"},     {315, "help"},
            {316, "print screen"}, {317, "sys req"},    {318, "break"},       {319, "menu"},
            {320, "power"},       {321, "euro"},        {322, "undo"},
        };
        for (const auto& entry : fixedNames)
            codeToName[entry.code] = entry.name;

        // Printable characters are named by themselves.
        auto characters = [&](int first, int last) {
            for (int code = first; code <= last; ++code)
                codeToName[code] = std::string(1, char(code));
        };
        // Code 37 and the uppercase letters 65 to 90 are left out, so looking up "A" finds nothing
        // and returns 0, while "a" returns 97.
        characters(33, 36);
        characters(38, 64);
        characters(91, 96);
        characters(97, 122);

        for (int i = 0; i < 96; ++i)
            codeToName[160 + i] = StringPrintf("world %d", i);
        for (int i = 0; i < 10; ++i)
            codeToName[256 + i] = StringPrintf("[%d]", i);
        for (int i = 0; i < 15; ++i)
            codeToName[282 + i] = StringPrintf("f%d", i + 1);
        for (int i = 0; i < 7; ++i)
            codeToName[kMouseButton0 + i] = StringPrintf("mouse %d", i);
        for (int joystick = 0; joystick < 10; ++joystick)
        {
            for (int button = 0; button < 20; ++button)
            {
                // Each joystick takes a block of 20 codes: joystick 2 button 5 is 330 + 40 + 5 =
                // 375. The last one, joystick 9 button 19, is 529, which exactly fills the table.
                // Block 0 has names without a joystick number.
                int code = 330 + 20 * joystick + button;
                codeToName[code] = joystick == 0 ? StringPrintf("joystick button %d", button)
                                                 : StringPrintf("joystick %d button %d", joystick, button);
            }
        }

        // Codes without a name stay out of the reverse map, so KeyNameCount counts named codes
        // only. Since insert never overwrites, the lowest code would win if two shared a name.
        for (int code = 0; code < kKeyCodeCount; ++code)
        {
            if (!codeToName[code].empty())
                nameToCode.insert(std::make_pair(codeToName[code], code));
        }
    }
};

const KeyNameTable& GetKeyNameTable()
{
    // A function-local static is constructed once, even when several threads make the first call
    // together.
    static const KeyNameTable table;
    return table;
}
} // namespace

void BuildKeyNameTable()
{
    GetKeyNameTable();
}

// Returning 0 for a miss is unambiguous because code 0 itself has no name.
int KeyNameToKeyCode(const std::string& name)
{
    const KeyNameTable& table = GetKeyNameTable();
    std::map<std::string, int>::const_iterator it = table.nameToCode.find(name);
    return it != table.nameToCode.end() ? it->second : 0;
}

std::string KeyCodeToKeyName(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return std::string();
    return GetKeyNameTable().codeToName[size_t(code)];
}

int KeyNameCount()
{
    return int(GetKeyNameTable().nameToCode.size());
}
