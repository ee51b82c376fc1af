#pragma once
// What the material and property-block bindings share with the drawing
// bindings: the pass the last Material.SetPass applied, and the native
// property block behind a managed MaterialPropertyBlock.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Shaders/Shader.h"

#include <string>

class MaterialPropertyBlock;

// The drawing bindings' misuse messages: errors from
// "Runtime/Export/Generated/Graphics".
void LogGraphicsBindingError(const std::string& message);

// The shader of the material whose pass a script set last and the channels
// that pass returned; the shader stays 0 until a SetPass succeeds.
struct ScriptLastPass
{
    PPtr<Shader> shader;
    ChannelAssigns channels;
};
const ScriptLastPass& GetScriptLastPass();
// The channels to draw with, null (after logging message) when the last
// pass's shader does not resolve.
const ChannelAssigns* ScriptLastPassChannelsOrLog(const char* message);

// The block a managed MaterialPropertyBlock holds, null for a null
// reference or a block never made.
const MaterialPropertyBlock* ScriptPropertyBlockFromManaged(MonoObject* block);
// Byte offset of MaterialPropertyBlock.m_Ptr in the managed object (-1 when
// the class lacks it); read from the runtime once.
int ManagedPropertyBlockHandleOffset(MonoClass* blockClass);
