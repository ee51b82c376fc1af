/*
 * Builds the default skin as live engine objects, hands them to the file writer and deletes them
 * again. AddDefaultSkinResources makes the textures first, because the styles hold their managed
 * objects; CreateDefaultStyledSkin then fills a GUISkin instance, with MakeDefaultStyle turning
 * table rows into styles. The setters of ManagedFieldWriter report failure only through the
 * caller's error string, so that string must be empty on entry and is tested once after the
 * filling. A Mono domain must be current throughout.
 */
#include "tools/DefaultResources/DefaultSkinWriter.h"

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ObjectServices.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/DefaultSkin.h"
#include "tools/lib/SerializedFileWriter.h"

ManagedFieldWriter::ManagedFieldWriter(std::string& error) : m_Error(error) {}

MonoClassField* ManagedFieldWriter::Field(MonoObject* object, const char* name)
{
    // A null object gives a null field, so a Get that found nothing can feed the next Set, which
    // then writes nothing.
    MonoClassField* field =
        object != nullptr ? mono_class_get_field_from_name(mono_object_get_class(object), name) : nullptr;
    if (field == nullptr && m_Error.empty())
        m_Error = std::string("the engine's skin classes have no field ") + name;
    return field;
}

void ManagedFieldWriter::SetObject(MonoObject* object, const char* name, MonoObject* value)
{
    // Mono takes the reference itself for a field of reference type, where Set and SetFloats pass
    // the address of the value.
    if (MonoClassField* field = Field(object, name))
        mono_field_set_value(object, field, value);
}

MonoObject* ManagedFieldWriter::Get(MonoObject* object, const char* name)
{
    // Stays null when the field is missing. This suits reference fields only: Mono writes the
    // field's whole value to this address, which has room for one pointer.
    MonoObject* value = nullptr;
    if (MonoClassField* field = Field(object, name))
        mono_field_get_value(object, field, &value);
    return value;
}

void ManagedFieldWriter::SetString(MonoObject* object, const char* name, const std::string& value)
{
    SetObject(object, name, reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), value.c_str())));
}

void ManagedFieldWriter::SetFloats(MonoObject* object, const char* name, const float* values)
{
    // Mono copies as many bytes as the field's type holds, so values must point to at least that
    // many floats. The array is only read; the cast satisfies the parameter type.
    if (MonoClassField* field = Field(object, name))
        mono_field_set_value(object, field, const_cast<float*>(values));
}

void ManagedFieldWriter::SetOffsets(MonoObject* style, const char* name, const DefaultSkinOffsets& offsets)
{
    // The offsets object is changed in place, so nothing is stored back into the style. If it is
    // null, the first Set below records an error.
    MonoObject* edges = Get(style, name);
    Set<int32_t>(edges, "m_Left", offsets.left);
    Set<int32_t>(edges, "m_Right", offsets.right);
    Set<int32_t>(edges, "m_Top", offsets.top);
    Set<int32_t>(edges, "m_Bottom", offsets.bottom);
}

MonoObject* MakeDefaultStyle(MonoClass* styleClass, const DefaultSkinStyle& row,
                             const std::vector<MonoObject*>& images, ManagedFieldWriter& fill)
{
    MonoObject* style = mono_object_new(mono_domain_get(), styleClass);
    // mono_object_new only allocates zeroed memory. The constructor has to run because the state
    // records and offsets used below are fetched from the style, not created here.
    mono_runtime_object_init(style);
    fill.SetString(style, "m_Name", row.name);
    for (int state = 0; state < 8; ++state)
    {
        MonoObject* record = fill.Get(style, kDefaultSkinStateFields[state]);
        MonoObject* background = nullptr;
        // A texture's index in the table is also its index in images: a background equal to the ID
        // of kDefaultSkinTextures[2] gets images[2], provided images has at least three entries.
        for (size_t t = 0; t < kDefaultSkinTextureCount && t < images.size(); ++t)
        {
            if (kDefaultSkinTextures[t].localID == row.states[state].background)
                background = images[t];
        }
        // ID 0 means no background and leaves the field null. Any other ID must find a non-null
        // image, so a list that is too short also ends here.
        if (row.states[state].background != 0 && background == nullptr)
            fill.Fail(std::string("the style ") + row.name + " names an image the skin lacks");
        fill.SetObject(record, "m_Background", background);
        fill.SetFloats(record, "m_TextColor", row.states[state].textColor);
    }
    fill.SetOffsets(style, "m_Border", row.border);
    fill.SetOffsets(style, "m_Padding", row.padding);
    fill.SetOffsets(style, "m_Margin", row.margin);
    fill.SetOffsets(style, "m_Overflow", row.overflow);
    // The type given to Set must have the field's own size, since Mono reads that many bytes from
    // the value's address: four for an int32_t, one for the wrap and stretch flags.
    fill.Set<int32_t>(style, "m_ImagePosition", row.imagePosition);
    fill.Set<int32_t>(style, "m_Alignment", row.alignment);
    fill.Set<uint8_t>(style, "m_WordWrap", row.wordWrap);
    fill.Set<int32_t>(style, "m_Clipping", row.clipping);
    fill.SetFloats(style, "m_ContentOffset", row.contentOffset);
    fill.Set<float>(style, "m_FixedWidth", row.fixedWidth);
    fill.Set<float>(style, "m_FixedHeight", row.fixedHeight);
    fill.Set<uint8_t>(style, "m_StretchWidth", row.stretchWidth);
    fill.Set<uint8_t>(style, "m_StretchHeight", row.stretchHeight);
    return style;
}

MonoBehaviour* CreateDefaultStyledSkin(MonoManager& manager, const std::vector<MonoObject*>& images,
                                       std::string& error)
{
    MonoObject* instance = CreateEngineScriptableObject(manager.FindEngineClass("GUISkin", true));
    MonoBehaviour* skin = NativeObjectFromManagedIfExists<MonoBehaviour>(instance);
    if (skin == nullptr || skin->GetScript() == nullptr)
    {
        error = "could not make a GUISkin object";
        return nullptr;
    }
    MonoClass* styleClass = manager.FindEngineClass("GUIStyle", true);
    if (styleClass == nullptr)
    {
        error = "the engine assembly has no GUIStyle class";
        DeleteObject(skin);
        return nullptr;
    }
    ManagedFieldWriter fill(error);
    for (size_t s = 0; s < kDefaultSkinStyleCount; ++s)
        fill.SetObject(instance, kDefaultSkinStyles[s].field,
                       MakeDefaultStyle(styleClass, kDefaultSkinStyles[s], images, fill));
    // No custom styles: an empty array rather than the constructor's one null entry.
    fill.SetObject(instance, "m_CustomStyles", reinterpret_cast<MonoObject*>(mono_array_new(mono_domain_get(), styleClass, 0)));
    MonoObject* settings = fill.Get(instance, "m_Settings");
    fill.SetFloats(settings, "m_CursorColor", kDefaultSkinSettings.cursorColor);
    fill.Set<float>(settings, "m_CursorFlashSpeed", kDefaultSkinSettings.cursorFlashSpeed);
    fill.SetFloats(settings, "m_SelectionColor", kDefaultSkinSettings.selectionColor);
    // One test covers styles, images and settings, because a failed setter does not stop the steps
    // after it. The first reason is the one kept.
    if (!error.empty())
    {
        DeleteObject(skin);
        return nullptr;
    }
    return skin;
}

namespace
{
std::string TextureObjectName(const char* resourceName)
{
    return DeletePathNameExtension(PathLastComponent(resourceName));
}
} // namespace

bool AddDefaultSkinResources(SerializedFileWriter& writer, MonoManager& manager, std::string& error)
{
    std::vector<Object*> made;
    std::vector<MonoObject*> textures(kDefaultSkinTextureCount, nullptr);
    bool written = true;
    for (size_t i = 0; i < kDefaultSkinTextureCount; ++i)
    {
        const DefaultSkinTexture& row = kDefaultSkinTextures[i];
        Texture2D* texture = Object::Produce<Texture2D>();
        // Listed before InitTexture can fail, so the clean-up at the end also deletes a texture
        // that got no storage.
        made.push_back(texture);
        texture->Reset();
        texture->SetName(TextureObjectName(row.name).c_str());
        if (!texture->InitTexture(row.width, row.height, kTexFormatRGBA32, 0, 1))
        {
            error = std::string("could not make the texture ") + row.name;
            written = false;
            break;
        }
        FillDefaultSkinTexels(row, texture->GetRawImageData(0));
        texture->UpdateImageData();
        // Clamped: nine-sliced edges never filter in the opposite edge.
        texture->SetWrapMode(kTexWrapClamp);
        // References are mapped before the first AddObject, so that the skin's links to its
        // textures can be written as local IDs.
        writer.MapReference(texture->GetInstanceID(), 0, row.localID);
        textures[i] = GetOrCreateManagedObject(texture);
    }

    MonoBehaviour* skin = written ? CreateDefaultStyledSkin(manager, textures, error) : nullptr;
    written = written && skin != nullptr;
    if (written)
        skin->SetName("GameSkin");

    if (written)
    {
        MonoScript* script = skin->GetScript();
        writer.MapReference(script->GetInstanceID(), 0, kGUISkinScriptLocalID);
        writer.MapReference(skin->GetInstanceID(), 0, kDefaultSkinLocalID);
        // Reaching this loop means no texture failed, so made has one entry for each table row, in
        // table order.
        for (size_t i = 0; i < kDefaultSkinTextureCount && written; ++i)
            written = writer.AddObject(kDefaultSkinTextures[i].localID, *made[i]);
        written = written && writer.AddObject(kGUISkinScriptLocalID, *script);
        written = written && writer.AddObject(kDefaultSkinLocalID, *skin);
        // A reason already in error is more exact and is kept.
        if (!written && error.empty())
            error = "could not write the default skin";
    }
    // Runs on success and failure alike, the skin going before the textures it refers to. The
    // script is left alone: it was obtained from the skin, not made here.
    if (skin != nullptr)
        DeleteObject(skin);
    for (Object* object : made)
        DeleteObject(object);
    return written;
}
