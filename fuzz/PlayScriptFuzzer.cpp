// Parses arbitrary bytes as a play script, as the player reads a file named
// on its command line: bad quotes, escapes, regular expressions, numbers,
// constants and unknown commands must end in a parsed script or an error
// line, never a crash or a hang. Bytes before the first zero byte, when
// there is one, are read as the data folder's "constants.json" first; every
// pattern the script holds is then matched against a line of the script.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/PlayScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    PlayConstants constants = {{"tags.walker", "Walker"}, {"texts.play", "Play"}};
    std::string text = input;
    const size_t zero = input.find('\0');
    if (zero != std::string::npos)
    {
        std::string why;
        ParsePlayConstants(input.substr(0, zero), constants, why);
        text = input.substr(zero + 1);
    }
    PlayScript script;
    std::string error;
    if (!ParsePlayScript("fuzz.play", text, constants, script, error))
    {
        // Every refusal names the script and its line.
        if (error.rfind("play fuzz.play:", 0) != 0)
            __builtin_trap();
        return 0;
    }
    for (const PlayCommand& command : script.commands)
    {
        command.pattern.Matches(text);
        for (const PlayPattern& allowed : command.allowed)
            allowed.Matches(text);
    }
    return 0;
}
