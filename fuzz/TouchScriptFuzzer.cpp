// Parses arbitrary bytes as a touch script, as the player reads the file
// --touches names, and plays the events it takes into a tracker within a
// window: bad numbers, numbers too large, unknown phases and points off the
// window must end in events, an error line or a failed play naming its
// line, never a crash or a hang.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Touch/TouchScript.h"
#include "Platform/Touch/TouchTracker.h"

namespace
{
// The tracker's own bookkeeping runs; the engine's input slots are not
// this reader's.
void DeliverNowhere(const PlatformTouch*, size_t, const PlatformTouch*, size_t)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptedTouchEvent> events;
    std::string error;
    if (!ParseTouchScript(text, events, error))
    {
        // Every refusal names its line.
        if (error.rfind("Touch script line ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    TouchTracker tracker(&DeliverNowhere);
    TouchScriptPlayer player(events);
    player.SetWindowSize(320, 480);
    std::string failure;
    if (!player.PlayUntil(1e300, tracker, failure) && failure.find(": the point ") == std::string::npos)
        __builtin_trap();
    return 0;
}
