// Internal-call bodies of text assets: their text and bytes as scripts read them.

#include <string>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

// The text up to its first zero byte, read as UTF-8.
extern "C" MonoString* TextAsset_CUSTOM_get_text(MonoObject* self)
{
    TextAsset* asset = NativeObjectOrRecord<TextAsset>(self);
    return asset != nullptr ? CStringToManagedString(asset->GetScript().c_str()) : nullptr;
}

// Every byte, zero bytes included.
extern "C" MonoArray* TextAsset_CUSTOM_get_bytes(MonoObject* self)
{
    TextAsset* asset = NativeObjectOrRecord<TextAsset>(self);
    if (asset == nullptr)
        return nullptr;
    const std::string& script = asset->GetScript();
    return CreateManagedArrayFromBuffer(script.data(), int(script.size()), mono_get_byte_class());
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/TextAsset.entries.inc"
