// Internal-call bodies of Gizmos, which the player never draws (the colour
// reads white and the matrix the identity), and of the managed Event's
// copies and command-name strings.

#include <cstdlib>
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"

extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const void*, const void*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const void*, float) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const void*, float) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const void*, const void*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const void*, const void*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(const void*, MonoString*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(const void*, MonoObject*, int, int, int, int, MonoObject*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(const void*, float, float, float, float) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_set_color(const void*) {}
extern "C" void Gizmos_CUSTOM_INTERNAL_set_matrix(const void*) {}

extern "C" void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf* value)
{
    if (value != nullptr)
        *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

extern "C" void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f* value)
{
    if (value != nullptr)
        *value = Matrix4x4f::identity;
}

// Event ---------------------------------------------------------------------------

extern "C" void Event_CUSTOM_CopyInternal(MonoObject* source, MonoObject* destination)
{
    InputEvent* from = ManagedGUIEventRecord(source);
    InputEvent* to = ManagedGUIEventRecord(destination);
    if (from == nullptr || to == nullptr)
        return RecordNullReferenceException();
    // Assignment duplicates the command name and frees the old one.
    *to = *from;
}

extern "C" char* Event_CUSTOM_ConvertStringToCString(char* old, MonoString* text)
{
    std::free(old);
    if (text == nullptr)
        return nullptr;
    const std::string utf8 = ManagedStringToStdString(text);
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

extern "C" MonoString* Event_CUSTOM_ConvertCStringToString(const char* text)
{
    return text != nullptr ? CStringToManagedString(text) : nullptr;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Gizmos.entries.inc"
