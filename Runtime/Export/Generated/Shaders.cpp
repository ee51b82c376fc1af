// Internal-call bodies of materials, shaders and material property blocks.

#include "Runtime/Export/Generated/Shaders.h"

#include <cstring>
#include <mutex>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The shader property ID of a name. Short ASCII names are narrowed in a
// stack buffer; others go through the runtime's UTF-8 conversion. Both give
// the ID the same name gets any other way; null interns "".
FastPropertyName ManagedStringToPropertyName(MonoString* name)
{
    FastPropertyName id;
    if (name == nullptr)
    {
        id.Init("");
        return id;
    }
    // Counted in UTF-16 units, not bytes; the two agree only while the text is ASCII.
    int length = mono_string_length(name);
    const mono_unichar2* units = mono_string_chars(name);
    // Strictly less, because the terminator needs a place too: the longest name taken here fills
    // all but the last element of the buffer.
    if (length < kManagedStringFastPathLength)
    {
        char narrow[kManagedStringFastPathLength];
        int i = 0;
        // Stops at the first unit outside ASCII. Below 128 a UTF-16 unit and its UTF-8 byte have
        // the same value, so a plain cast gives the bytes the slow path would give.
        for (; i < length && units[i] < 128; ++i)
            narrow[i] = char(units[i]);
        // Only a name narrowed to its end may be used. For a four-unit name whose second unit is
        // not ASCII, i stops at 1, the partial copy is dropped and the conversion below starts
        // over from the managed string.
        if (i == length)
        {
            narrow[length] = '\0';
            id.Init(narrow);
            return id;
        }
    }
    // The runtime allocates this buffer and the caller owns it, so it is released with mono_free,
    // and only after Init has read it. A null result is treated as the empty name.
    char* utf8 = mono_string_to_utf8(name);
    id.Init(utf8 != nullptr ? utf8 : "");
    if (utf8 != nullptr)
        mono_free(utf8);
    return id;
}

// The shader and vertex channels of the last pass set by a script. Material_CUSTOM_SetPass is the
// only writer; the two accessors below give other code read access.
ScriptLastPass gLastPass;

// The native side of a managed MaterialPropertyBlock. The finalizer thread
// releases it while the main thread may still use it: the count changes
// only under the mutex.
struct ScriptPropertyBlock
{
    MaterialPropertyBlock block;
    std::mutex mutex;
    // Starts at 0, so whoever creates a block must also retain it; InitBlock does this and brings
    // the count to 1.
    int referenceCount = 0;
};

void RetainBlock(ScriptPropertyBlock& block)
{
    std::lock_guard<std::mutex> lock(block.mutex);
    ++block.referenceCount;
}

void ReleaseBlock(ScriptPropertyBlock* block)
{
    // The result is carried out of the inner scope because the mutex is a member of the block:
    // deleting while the guard still held it would destroy a locked mutex, and the guard would
    // then unlock freed memory.
    bool last;
    {
        std::lock_guard<std::mutex> lock(block->mutex);
        // Decided under the lock, so that of two threads releasing at once only one sees the count
        // reach zero. From 2 the count goes to 1 and the block stays; from 1 it goes to 0 and the
        // block is deleted.
        last = --block->referenceCount <= 0;
    }
    if (last)
        delete block;
}

// The cached byte offset of the handle field: -2 means not looked up yet, -1 means the class has
// no such field, and 0 or more is usable. Callers need only test for a negative value.
int gBlockHandleOffset = -2;

// Gives the address of the pointer field inside the managed object, not the pointer itself, so
// that InitBlock and DestroyBlock can write the field as well as read it.
ScriptPropertyBlock** BlockHandle(MonoObject* self)
{
    if (self == nullptr)
        return nullptr;
    int offset = ManagedPropertyBlockHandleOffset(mono_object_get_class(self));
    if (offset < 0)
        return nullptr;
    return reinterpret_cast<ScriptPropertyBlock**>(reinterpret_cast<char*>(self) + offset);
}

// Null covers three cases alike: no managed object, a class without the handle field, and a field
// that holds no block. No exception is recorded; BlockOrRecord adds that.
ScriptPropertyBlock* BlockOf(MonoObject* self)
{
    ScriptPropertyBlock** handle = BlockHandle(self);
    return handle != nullptr ? *handle : nullptr;
}

// `this` of the block calls: a block whose constructor never ran has no
// native side and raises like a destroyed object.
ScriptPropertyBlock* BlockOrRecord(MonoObject* self)
{
    ScriptPropertyBlock* block = BlockOf(self);
    if (block == nullptr)
        RecordNullReferenceException();
    return block;
}

// The library is initialised before the globals are asked for, on every call, so a script may set
// a global before anything else has touched the shader library. Callers still test the result for
// null.
Zelvik::ShaderProperties* GlobalProperties()
{
    Zelvik::InitShaderLibrary();
    return Zelvik::GetGlobalProperties();
}
} // namespace

void LogGraphicsBindingError(const std::string& message)
{
    ReportMessageString(message, 0, "Runtime/Export/Generated/Graphics", 0, kLogModeError);
}

// A reference to the live record, not a snapshot: the next successful or failed Material::SetPass
// call from a script changes what it shows.
const ScriptLastPass& GetScriptLastPass()
{
    return gLastPass;
}

// The shader decides whether a pass counts as set: the reference fails to resolve when no pass was
// ever set or when the shader is gone. The returned pointer leads into the shared record, so the
// next SetPass overwrites its contents; copy it to keep it.
const ChannelAssigns* ScriptLastPassChannelsOrLog(const char* message)
{
    if (gLastPass.shader.Dereference() == nullptr)
    {
        LogGraphicsBindingError(message);
        return nullptr;
    }
    return &gLastPass.channels;
}

int ManagedPropertyBlockHandleOffset(MonoClass* blockClass)
{
    // The lookup by name runs once, for the first class that is not null, and its result, found or
    // not, serves all later calls. A null class before that leaves the cache at -2, so a later
    // call can still do the lookup.
    if (gBlockHandleOffset == -2 && blockClass != nullptr)
    {
        // Mono counts the offset of an instance field from the start of the object, header
        // included, so BlockHandle can add it directly to the object pointer.
        MonoClassField* field = mono_class_get_field_from_name(blockClass, "m_Ptr");
        gBlockHandleOffset = field != nullptr ? int(mono_field_get_offset(field)) : -1;
    }
    return gBlockHandleOffset;
}

// The block stays owned by its managed object: the count is not raised here, so the pointer is
// good only until that object's block is destroyed. Null means no block and records no exception.
const MaterialPropertyBlock* ScriptPropertyBlockFromManaged(MonoObject* block)
{
    ScriptPropertyBlock* native = BlockOf(block);
    return native != nullptr ? &native->block : nullptr;
}

// ---------------------------------------------------------------------------
// Material

namespace
{
// The last step shared by the three material constructors: the new material is kept across level
// loads while playing, then tied to the managed object whose constructor is running.
MonoObject* BindScriptMaterial(MonoObject* self, Material* material)
{
    DontDestroyOnLoadIfPlaying(material);
    return BindNewManagedWrapper(self, material);
}
} // namespace

extern "C" void Material_CUSTOM_Internal_CreateWithShader(MonoObject* self, MonoObject* shaderObject)
{
    // With no shader the exception is recorded and nothing is created, so the managed object is
    // left without a native material.
    Shader* shader = NativeObjectOrRecord<Shader>(shaderObject);
    if (shader == nullptr)
        return;
    BindScriptMaterial(self, Material::CreateFromShader(shader, 0));
}

extern "C" void Material_CUSTOM_Internal_CreateWithString(MonoObject* self, MonoString* contents)
{
    if (contents == nullptr)
        return RecordNullReferenceException();
    Material* material = Material::CreateWithString(ManagedStringToStdString(contents), 0);
    // A material made from source text refers to a shader of its own, which needs the same
    // protection from level loads; BindScriptMaterial covers only the material.
    if (Shader* shader = material->GetShaderPPtr().Dereference())
        DontDestroyOnLoadIfPlaying(shader);
    BindScriptMaterial(self, material);
}

extern "C" void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* self, MonoObject* sourceObject)
{
    Material* source = NativeObjectOrRecord<Material>(sourceObject);
    if (source == nullptr)
        return;
    BindScriptMaterial(self, Material::CreateFromMaterial(*source, 0));
}

extern "C" MonoObject* Material_CUSTOM_get_shader(MonoObject* self)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? GetOrCreateManagedObject(material->GetShader()) : nullptr;
}

extern "C" void Material_CUSTOM_set_shader(MonoObject* self, MonoObject* shader)
{
    // The two objects are treated differently: a missing material raises, while a missing shader
    // is passed on as null without an exception.
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetShader(NativeObjectFromManagedIfExists<Shader>(shader));
}

extern "C" int Material_CUSTOM_get_renderQueue(MonoObject* self)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? material->GetRenderQueue() : 0;
}

extern "C" void Material_CUSTOM_set_renderQueue(MonoObject* self, int queue)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetRenderQueueFromScript(queue);
}

extern "C" int Material_CUSTOM_get_passCount(MonoObject* self)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? material->GetPassCount() : 0;
}

extern "C" mono_bool Material_CUSTOM_SetPass(MonoObject* self, int pass)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    if (material == nullptr)
        return 0;
    // Valid passes run from 0 to passCount - 1. With three passes, 2 is accepted and 3 is logged
    // and refused, and a material with no passes refuses every number.
    const int passCount = material->GetPassCount();
    // A negative pass would index before the pass list.
    if (pass < 0 || pass >= passCount)
    {
        LogGraphicsBindingError(StringPrintf("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material->GetName(), passCount));
        return 0;
    }
    // Leaves before the record is touched, as the range check above does, so the previously set
    // pass remains the last one.
    if (!PassHasRequiredOptions(*material, pass))
        return 0;
    // Recorded before the pass is applied, so the shader is noted even when SetPass below returns
    // no channels.
    gLastPass.shader = material->GetShaderPPtr();
    const ChannelAssigns* channels = material->SetPass(pass);
    if (channels == nullptr)
    {
        // Clears the channels on failure; otherwise the record would pair this shader with the
        // channels of an earlier pass.
        gLastPass.channels = ChannelAssigns();
        return 0;
    }
    // Copied by value, so the record does not depend on how long the returned pointer stays valid.
    gLastPass.channels = *channels;
    return 1;
}

extern "C" mono_bool Material_CUSTOM_HasProperty(MonoObject* self, MonoString* name)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr && material->HasProperty(ManagedStringToPropertyName(name)) ? 1 : 0;
}

extern "C" float Material_CUSTOM_GetFloat(MonoObject* self, MonoString* name)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? material->GetFloat(ManagedStringToPropertyName(name)) : 0.0f;
}

extern "C" void Material_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetFloat(ManagedStringToPropertyName(name), value);
}

// In the INTERNAL_CALL bodies structs such as colors, vectors and matrices arrive by address and
// are dereferenced here, while GetColor and GetMatrix return theirs by value.
extern "C" void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetColor(ManagedStringToPropertyName(name), *color);
}

extern "C" ColorRGBAf Material_CUSTOM_GetColor(MonoObject* self, MonoString* name)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    // Without a material the result is transparent black; GetMatrix below falls back to identity
    // instead of zeros. In both cases NativeObjectOrRecord has been given the missing object
    // first.
    return material != nullptr ? material->GetColor(ManagedStringToPropertyName(name)) : ColorRGBAf(0, 0, 0, 0);
}

extern "C" Matrix4x4f Material_CUSTOM_GetMatrix(MonoObject* self, MonoString* name)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? material->GetMatrix(ManagedStringToPropertyName(name)) : Matrix4x4f::identity;
}

extern "C" void Material_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, MonoString* name, const Matrix4x4f* matrix)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetMatrix(ManagedStringToPropertyName(name), *matrix);
}

extern "C" MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, MonoString* name)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    return material != nullptr ? GetOrCreateManagedObject(material->GetTexture(ManagedStringToPropertyName(name)))
                               : nullptr;
}

extern "C" void Material_CUSTOM_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    // A missing texture is no error here: it is passed on as null. Shader_CUSTOM_SetGlobalTexture,
    // by contrast, records an exception and changes nothing.
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetTexture(ManagedStringToPropertyName(name), NativeObjectFromManagedIfExists<Texture>(texture));
}

extern "C" void Material_CUSTOM_Internal_GetTextureOffset(MonoObject* self, MonoString* name, Vector2f* output)
{
    // The result goes out through the pointer, and only when the material exists; otherwise the
    // caller's variable keeps its old value. The scale and pivot getters work the same way.
    if (Material* material = NativeObjectOrRecord<Material>(self))
        *output = material->GetTextureOffset(ManagedStringToPropertyName(name));
}

extern "C" void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetTextureOffset(ManagedStringToPropertyName(name), *offset);
}

extern "C" void Material_CUSTOM_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f* output)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        *output = material->GetTextureScale(ManagedStringToPropertyName(name));
}

extern "C" void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        material->SetTextureScale(ManagedStringToPropertyName(name), *scale);
}

extern "C" void Material_CUSTOM_Internal_GetTexturePivot(MonoObject* self, MonoString* name, Vector2f* output)
{
    if (Material* material = NativeObjectOrRecord<Material>(self))
        *output = material->GetTexturePivot(ManagedStringToPropertyName(name));
}

extern "C" void Material_CUSTOM_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    if (material == nullptr)
        return;
    // A missing source is looked up without recording an exception and ends in a logged error,
    // whereas a missing target raises. Either way the target keeps its properties.
    Material* source = NativeObjectFromManagedIfExists<Material>(other);
    if (source == nullptr)
    {
        LogGraphicsBindingError("Trying to copy properties from null material.");
        return;
    }
    material->CopyPropertiesFromMaterial(*source);
}

extern "C" void Material_CUSTOM_Lerp(MonoObject* self, MonoObject* startObject, MonoObject* endObject, float t)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    if (material == nullptr)
        return;
    // The three materials are checked one after the other with a return in between, so only the
    // first missing one is recorded and nothing is written unless all exist.
    Material* start = NativeObjectOrRecord<Material>(startObject);
    if (start == nullptr)
        return;
    Material* end = NativeObjectOrRecord<Material>(endObject);
    if (end == nullptr)
        return;
    // Holds the weight between 0 and 1, so 1.7 acts as 1 and -0.3 as 0, and the blend cannot run
    // past either end.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    Zelvik::ShaderProperties& startProps = start->GetProperties();
    Zelvik::ShaderProperties& endProps = end->GetProperties();
    // The result is written into this material's own property set; its shader is not changed here.
    material->GetProperties().Lerp(startProps, endProps, t);
}

extern "C" MonoString* Material_CUSTOM_GetTag(MonoObject* self, MonoString* tag, mono_bool searchFallbacks,
                                              MonoString* defaultValue)
{
    Material* material = NativeObjectOrRecord<Material>(self);
    if (material == nullptr)
        return nullptr;
    // The native flag has the opposite sense to the script's, hence the comparison with 0: a
    // script passing true sends false, and one passing false sends true.
    return StdStringToManagedString(material->GetTag(ManagedStringToStdString(tag), searchFallbacks == 0,
                                                     ManagedStringToStdString(defaultValue)));
}

// ---------------------------------------------------------------------------
// Shader

extern "C" MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    ScriptMapper* mapper = GetScriptMapperIfExists();
    return mapper != nullptr ? GetOrCreateManagedObject(mapper->FindShader(ManagedStringToStdString(name))) : nullptr;
}

extern "C" MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    // Asks the resource manager directly and does not go through the script mapper that
    // Shader_CUSTOM_Find uses.
    return GetOrCreateManagedObject(ResourceManager::GetBuiltinResource<Shader>(ManagedStringToStdString(name)));
}

extern "C" mono_bool Shader_CUSTOM_get_isSupported(MonoObject* self)
{
    Shader* shader = NativeObjectOrRecord<Shader>(self);
    return shader != nullptr && shader->IsSupported() ? 1 : 0;
}

extern "C" int Shader_CUSTOM_get_renderQueue(MonoObject* self)
{
    Shader* shader = NativeObjectOrRecord<Shader>(self);
    return shader != nullptr ? shader->GetRenderQueue() : 0;
}

extern "C" int Shader_CUSTOM_get_maximumLOD(MonoObject* self)
{
    Shader* shader = NativeObjectOrRecord<Shader>(self);
    return shader != nullptr ? shader->GetMaximumLOD() : 0;
}

extern "C" void Shader_CUSTOM_set_maximumLOD(MonoObject* self, int lod)
{
    if (Shader* shader = NativeObjectOrRecord<Shader>(self))
        shader->SetMaximumLOD(lod);
}

extern "C" int Shader_CUSTOM_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

extern "C" void Shader_CUSTOM_set_globalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumLOD(lod);
}

extern "C" int Shader_CUSTOM_PropertyToID(MonoString* name)
{
    // The index is the number that the property block calls take as nameID and that the global
    // setters below derive from their names, so a script can look it up once and reuse it.
    return ManagedStringToPropertyName(name).index;
}

extern "C" void Shader_CUSTOM_EnableKeyword(MonoString* keyword)
{
    EnableGlobalShaderKeyword(ShaderKeywords::FindOrAdd(ManagedStringToStdString(keyword)));
}

extern "C" void Shader_CUSTOM_DisableKeyword(MonoString* keyword)
{
    // Uses FindOrAdd just as enabling does, so disabling a keyword nobody has used yet registers
    // it instead of failing.
    DisableGlobalShaderKeyword(ShaderKeywords::FindOrAdd(ManagedStringToStdString(keyword)));
}

extern "C" void Shader_CUSTOM_SetGlobalFloat(MonoString* name, float value)
{
    if (Zelvik::ShaderProperties* globals = GlobalProperties())
        globals->SetFloat(ManagedStringToPropertyName(name).index, value);
}

extern "C" void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(MonoString* name, const ColorRGBAf* color)
{
    // There is no separate color kind among the globals: the color is stored as a vector in the
    // order r, g, b, a.
    if (Zelvik::ShaderProperties* globals = GlobalProperties())
        globals->SetVector(ManagedStringToPropertyName(name).index, color->r, color->g, color->b, color->a);
}

extern "C" void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(MonoString* name, const Matrix4x4f* matrix)
{
    if (Zelvik::ShaderProperties* globals = GlobalProperties())
        globals->SetMatrix(ManagedStringToPropertyName(name).index, *matrix);
}

extern "C" void Shader_CUSTOM_SetGlobalTexture(MonoString* name, MonoObject* textureObject)
{
    // Checked before the globals are fetched. A null texture raises and leaves the global as it
    // was, so this call cannot be used to clear one.
    Texture* texture = NativeObjectOrRecord<Texture>(textureObject);
    if (texture == nullptr)
        return;
    if (Zelvik::ShaderProperties* globals = GlobalProperties())
        globals->SetTexture(ManagedStringToPropertyName(name).index, texture);
}

// Without a global texture of that name there is no environment to change.
extern "C" void Shader_CUSTOM_SetGlobalTexGenMode(MonoString* name, int mode)
{
    Zelvik::ShaderProperties* globals = GlobalProperties();
    Zelvik::TexEnv* env = globals != nullptr ? globals->FindTexEnv(ManagedStringToPropertyName(name).index) : nullptr;
    if (env != nullptr)
        env->SetTexGenMode(mode);
}

extern "C" void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString* name, MonoString* matrixName)
{
    Zelvik::ShaderProperties* globals = GlobalProperties();
    Zelvik::TexEnv* env = globals != nullptr ? globals->FindTexEnv(ManagedStringToPropertyName(name).index) : nullptr;
    // Two names are involved: the first finds the texture's environment, the second is stored in
    // it as a property ID. The matrix itself is neither looked up nor copied here.
    if (env != nullptr)
        env->SetMatrixProperty(ManagedStringToPropertyName(matrixName).index);
}

// ---------------------------------------------------------------------------
// MaterialPropertyBlock

extern "C" void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    ScriptPropertyBlock** handle = BlockHandle(self);
    // Raised when the managed object is null or its class lacks the handle field, since there is
    // then nowhere to store the block.
    if (handle == nullptr)
        return RecordNullReferenceException();
    // A second call keeps the block already there; replacing it would lose the only pointer to it
    // and raise no count.
    if (*handle != nullptr)
        return;
    // Created with a count of 0 and retained once below, which gives the managed object its one
    // reference. The single release in DestroyBlock takes 1 to 0 and deletes the block.
    ScriptPropertyBlock* block = new ScriptPropertyBlock();
    *handle = block;
    RetainBlock(*block);
}

extern "C" void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    ScriptPropertyBlock** handle = BlockHandle(self);
    // A block whose constructor never ran has nothing to free.
    if (handle == nullptr || *handle == nullptr)
        return;
    // The field is cleared before the release, so a repeated call finds null and returns, and the
    // managed object never points to a deleted block.
    ScriptPropertyBlock* block = *handle;
    *handle = nullptr;
    ReleaseBlock(block);
}

extern "C" void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    // As in the Add calls below, a missing block records the exception and the call then does
    // nothing.
    if (ScriptPropertyBlock* block = BlockOrRecord(self))
        block->block.Clear();
}

extern "C" void MaterialPropertyBlock_CUSTOM_AddFloat(MonoObject* self, int nameID, float value)
{
    if (ScriptPropertyBlock* block = BlockOrRecord(self))
        block->block.AddFloat(nameID, value);
}

extern "C" void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector(MonoObject* self, int nameID, const Vector4f* value)
{
    if (ScriptPropertyBlock* block = BlockOrRecord(self))
        block->block.AddVector(nameID, *value);
}

extern "C" void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor(MonoObject* self, int nameID, const ColorRGBAf* value)
{
    // A color is added as a four-component vector in the order r, g, b, a, so it takes the same
    // path as AddVector with the same ID.
    if (ScriptPropertyBlock* block = BlockOrRecord(self))
        block->block.AddVector(nameID, Vector4f(value->r, value->g, value->b, value->a));
}

extern "C" void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix(MonoObject* self, int nameID, const Matrix4x4f* value)
{
    if (ScriptPropertyBlock* block = BlockOrRecord(self))
        block->block.AddMatrix(nameID, *value);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Shaders.entries.inc"
