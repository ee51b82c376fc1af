// Internal-call bodies of the utilities file: downloads, caching and the
// console log writer. Registered by name from managed/engine/InternalCalls.manifest.

#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

extern "C" void NivexLogWriter_CUSTOM_WriteStringToNivexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    std::string utf8 = ManagedStringToStdString(text);
    ConsolePrintf("%s", utf8.c_str());
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Utils.entries.inc"
