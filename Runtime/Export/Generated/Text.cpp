// Internal-call bodies of the screen-space GUI elements and their layer, GUI
// texts and textures, text meshes and fonts.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The built-in material a GUI text falls back to when neither it nor its
// font has one.
const char* const kBuiltinFontMaterialName = "Font.mat";

// GUIText.material: the material the text draws with (its own, else its
// font's, else the built-in one), made the text's own copy.
Material* InstantiatedTextMaterial(GUIText& text)
{
    // The sources are tried in order, and a later one is consulted only while the pointer is still
    // null. A text with its own material therefore never looks at its font.
    Material* material = text.m_Material;
    if (material == nullptr)
        if (Font* font = text.m_Font)
            material = font->m_DefaultMaterial;
    // Null here covers both a text without a font and a font without a default material.
    if (material == nullptr)
        material = ResourceManager::GetBuiltinResource<Material>(kBuiltinFontMaterialName);
    // Without any material there is nothing to copy; the text keeps none.
    if (material == nullptr)
        return nullptr;
    // The call may hand back the very material it was given, and then there is nothing to store. A
    // different result is a new copy and must be stored in the text; otherwise the next read would
    // start from the same source again and ask for another copy.
    Material* instance = Material::GetInstantiatedMaterial(material, &text);
    if (instance != material)
        text.SetMaterial(instance);
    return instance;
}

// Builds a managed string array in the vector's order. An empty vector asks for an array of length
// zero, while null comes back only when the array could not be made, so callers can tell the two
// apart.
MonoArray* ManagedStringArray(const std::vector<std::string>& strings)
{
    MonoArray* array = NewManagedReferenceArray(mono_get_string_class(), int(strings.size()));
    if (array == nullptr)
        return nullptr;
    // A managed string is an object reference, hence the cast. The element is stored through the
    // helper instead of by a raw write into the array's memory.
    for (size_t i = 0; i < strings.size(); ++i)
        SetManagedArrayReference(array, int(i),
                                 reinterpret_cast<MonoObject*>(StdStringToManagedString(strings[i])));
    return array;
}

// Null elements give empty strings; a null array gives an empty list.
std::vector<std::string> StdStringsFromManagedArray(MonoArray* array)
{
    // The vector gets its full size first, so its length bounds the loop and the same index serves
    // both sides. With length zero the loop never touches the array pointer.
    std::vector<std::string> strings(size_t(ManagedArrayLengthOrZero(array)));
    for (size_t i = 0; i < strings.size(); ++i)
        strings[i] =
            ManagedStringToStdString(reinterpret_cast<MonoString*>(GetManagedArrayReference(array, int(i))));
    return strings;
}
} // namespace

// GUI elements and the GUI layer.

extern "C" Rectf GUIElement_CUSTOM_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    // A missing element gives a default rectangle. The camera is optional, so it goes through the
    // other lookup, and one that does not resolve reaches GetScreenRect as a null pointer.
    GUIElement* element = NativeObjectOrRecord<GUIElement>(self);
    if (element == nullptr)
        return Rectf();
    return element->GetScreenRect(NativeObjectFromManagedIfExists<Camera>(camera));
}

// The position arrives by pointer, and only its x and y count: (120, 45, 3) is tested as the point
// (120, 45).
extern "C" mono_bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position,
                                                             MonoObject* camera)
{
    GUIElement* element = NativeObjectOrRecord<GUIElement>(self);
    if (element == nullptr)
        return 0;
    // Null is a permitted camera here and is handed on to the element's own test, which has to
    // cope with it.
    const Camera* against = NativeObjectFromManagedIfExists<Camera>(camera);
    return element->HitTest(Vector2f(position->x, position->y), against) ? 1 : 0;
}

// Asks the whole layer instead of one element, and answers with the managed object of whatever
// element the layer reports at the point. As in the element's test, z is dropped.
extern "C" MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    GUILayer* layer = NativeObjectOrRecord<GUILayer>(self);
    if (layer == nullptr)
        return nullptr;
    return GetOrCreateManagedObject(layer->HitTest(Vector2f(position->x, position->y)));
}

// GUI texts.

extern "C" MonoString* GUIText_CUSTOM_get_text(MonoObject* self)
{
    // The null returned for a missing text is a null reference on the script's side, not an empty
    // string.
    GUIText* text = NativeObjectOrRecord<GUIText>(self);
    return text != nullptr ? StdStringToManagedString(text->GetText()) : nullptr;
}

extern "C" void GUIText_CUSTOM_set_text(MonoObject* self, MonoString* value)
{
    // A null string reads as "".
    if (GUIText* text = NativeObjectOrRecord<GUIText>(self))
        text->SetText(ManagedStringToStdString(value));
}

// Reading this property can change the text, because InstantiatedTextMaterial may store a fresh
// copy in it. After such a read, changes the script makes go to that copy and leave the font's
// material or the built-in one alone.
extern "C" MonoObject* GUIText_CUSTOM_get_material(MonoObject* self)
{
    GUIText* text = NativeObjectOrRecord<GUIText>(self);
    return text != nullptr ? GetOrCreateManagedObject(InstantiatedTextMaterial(*text)) : nullptr;
}

// The material is handed over as it is, without a copy; copying is left to the getter. A material
// that does not resolve is passed on as null.
extern "C" void GUIText_CUSTOM_set_material(MonoObject* self, MonoObject* material)
{
    if (GUIText* text = NativeObjectOrRecord<GUIText>(self))
        text->SetMaterial(NativeObjectFromManagedIfExists<Material>(material));
}

// The stored reference is resolved to the font itself. Unlike the material getter, this read
// copies nothing and leaves the text unchanged.
extern "C" MonoObject* GUIText_CUSTOM_get_font(MonoObject* self)
{
    GUIText* text = NativeObjectOrRecord<GUIText>(self);
    return text != nullptr ? GetOrCreateManagedObject(text->m_Font.Dereference()) : nullptr;
}

// SetFont takes a persistent reference, so the wrapper is turned into a PPtr here, where the
// material setter resolves its argument to a pointer.
extern "C" void GUIText_CUSTOM_set_font(MonoObject* self, MonoObject* font)
{
    if (GUIText* text = NativeObjectOrRecord<GUIText>(self))
        text->SetFont(PPtrOfWrapper<Font>(font));
}

// The stored fields, as is (alignment and anchor are 16-bit natively).
#define NIVEX_GUITEXT_FIELD(member, type, field, stored)                                                     \
    extern "C" type GUIText_CUSTOM_get_##member(MonoObject* self)                                            \
    {                                                                                                        \
        GUIText* text = NativeObjectOrRecord<GUIText>(self);                                                 \
        return text != nullptr ? type(text->field) : type();                                                 \
    }                                                                                                        \
    extern "C" void GUIText_CUSTOM_set_##member(MonoObject* self, type value)                                \
    {                                                                                                        \
        if (GUIText* text = NativeObjectOrRecord<GUIText>(self))                                             \
            text->field = stored(value);                                                                     \
    }

// Each line makes a getter and setter pair, and a missing text reads as zero. The setter writes
// the field directly and narrows the first two to 16 bits, so only values from -32768 to 32767
// read back unchanged. The member name becomes part of the function's name, so renaming it changes
// the symbol.
NIVEX_GUITEXT_FIELD(alignment, int, m_Alignment, int16_t)
NIVEX_GUITEXT_FIELD(anchor, int, m_Anchor, int16_t)
NIVEX_GUITEXT_FIELD(lineSpacing, float, m_LineSpacing, float)
NIVEX_GUITEXT_FIELD(tabSize, float, m_TabSize, float)
NIVEX_GUITEXT_FIELD(fontSize, int, m_FontSize, int)
NIVEX_GUITEXT_FIELD(fontStyle, int, m_FontStyle, int)

extern "C" void GUIText_CUSTOM_Internal_GetPixelOffset(MonoObject* self, Vector2f* value)
{
    // The result goes through the out pointer, which is left unwritten when there is no text; the
    // caller then sees whatever the variable held before.
    if (GUIText* text = NativeObjectOrRecord<GUIText>(self))
        *value = text->m_PixelOffset;
}

extern "C" void GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* value)
{
    // A plain field write like the macro's setters, with no call into the text.
    if (GUIText* text = NativeObjectOrRecord<GUIText>(self))
        text->m_PixelOffset = *value;
}

// GUI textures.

extern "C" void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // For a missing texture the caller's colour stays as it was.
    if (GUITexture* texture = NativeObjectOrRecord<GUITexture>(self))
        *value = texture->GetColor();
}

extern "C" void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    if (GUITexture* texture = NativeObjectOrRecord<GUITexture>(self))
        texture->SetColor(*value);
}

extern "C" MonoObject* GUITexture_CUSTOM_get_texture(MonoObject* self)
{
    // The local is called element because the property itself is a texture: one is the GUI object,
    // the other the image it shows.
    GUITexture* element = NativeObjectOrRecord<GUITexture>(self);
    return element != nullptr ? GetOrCreateManagedObject(element->GetTexture()) : nullptr;
}

extern "C" void GUITexture_CUSTOM_set_texture(MonoObject* self, MonoObject* texture)
{
    // A null or unresolved texture is passed on as null instead of being refused.
    if (GUITexture* element = NativeObjectOrRecord<GUITexture>(self))
        element->SetTexture(NativeObjectFromManagedIfExists<Texture>(texture));
}

extern "C" void GUITexture_CUSTOM_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    // As with the colour, the rectangle is written only when the element exists.
    if (GUITexture* texture = NativeObjectOrRecord<GUITexture>(self))
        *value = texture->GetPixelInset();
}

extern "C" void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* value)
{
    if (GUITexture* texture = NativeObjectOrRecord<GUITexture>(self))
        texture->SetPixelInset(*value);
}

// Text meshes: every setter goes through the mesh's own, which rebuilds only
// for a changed value.

extern "C" MonoString* TextMesh_CUSTOM_get_text(MonoObject* self)
{
    TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self);
    return mesh != nullptr ? StdStringToManagedString(mesh->GetText()) : nullptr;
}

extern "C" void TextMesh_CUSTOM_set_text(MonoObject* self, MonoString* value)
{
    if (TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self))
        mesh->SetText(ManagedStringToStdString(value));
}

extern "C" MonoObject* TextMesh_CUSTOM_get_font(MonoObject* self)
{
    // Gives the font the mesh refers to, without a copy.
    TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self);
    return mesh != nullptr ? GetOrCreateManagedObject(mesh->m_Font.Dereference()) : nullptr;
}

extern "C" void TextMesh_CUSTOM_set_font(MonoObject* self, MonoObject* font)
{
    if (TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self))
        mesh->SetFont(PPtrOfWrapper<Font>(font));
}

// Unlike the GUI text macro, this one names accessor functions instead of a field. The getter's
// result is cast to the type the script expects, and a missing mesh reads as zero.
#define NIVEX_TEXTMESH_PROPERTY(member, type, getter, setter)                                                \
    extern "C" type TextMesh_CUSTOM_get_##member(MonoObject* self)                                           \
    {                                                                                                        \
        TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self);                                               \
        return mesh != nullptr ? type(mesh->getter()) : type();                                              \
    }                                                                                                        \
    extern "C" void TextMesh_CUSTOM_set_##member(MonoObject* self, type value)                               \
    {                                                                                                        \
        if (TextMesh* mesh = NativeObjectOrRecord<TextMesh>(self))                                           \
            mesh->setter(value);                                                                             \
    }

// This line, for example, makes TextMesh_CUSTOM_get_fontSize and TextMesh_CUSTOM_set_fontSize,
// which call GetFontSize and SetFontSize.
NIVEX_TEXTMESH_PROPERTY(fontSize, int, GetFontSize, SetFontSize)
NIVEX_TEXTMESH_PROPERTY(fontStyle, int, GetFontStyle, SetFontStyle)
NIVEX_TEXTMESH_PROPERTY(offsetZ, float, GetOffsetZ, SetOffsetZ)
NIVEX_TEXTMESH_PROPERTY(alignment, int, GetAlignment, SetAlignment)
NIVEX_TEXTMESH_PROPERTY(anchor, int, GetAnchor, SetAnchor)
NIVEX_TEXTMESH_PROPERTY(characterSize, float, GetCharacterSize, SetCharacterSize)
NIVEX_TEXTMESH_PROPERTY(lineSpacing, float, GetLineSpacing, SetLineSpacing)
NIVEX_TEXTMESH_PROPERTY(tabSize, float, GetTabSize, SetTabSize)

// Fonts.

extern "C" MonoObject* Font_CUSTOM_get_material(MonoObject* self)
{
    // This is the shared default material, the one InstantiatedTextMaterial falls back to, and it
    // is not copied. A change made through it can show in whatever else uses this font's material.
    Font* font = NativeObjectOrRecord<Font>(self);
    return font != nullptr ? GetOrCreateManagedObject(font->m_DefaultMaterial.Dereference()) : nullptr;
}

extern "C" void Font_CUSTOM_set_material(MonoObject* self, MonoObject* material)
{
    // Only the font's reference changes. A GUI text that has its own material, including a copy
    // made by an earlier read of its material property, does not consult this field.
    if (Font* font = NativeObjectOrRecord<Font>(self))
        font->m_DefaultMaterial = PPtrOfWrapper<Material>(material);
}

// The array is built anew on each call, so a script that edits an element changes only its own
// copy and must assign the array back to reach the font.
extern "C" MonoArray* Font_CUSTOM_get_fontNames(MonoObject* self)
{
    Font* font = NativeObjectOrRecord<Font>(self);
    return font != nullptr ? ManagedStringArray(font->m_FontNames) : nullptr;
}

extern "C" void Font_CUSTOM_set_fontNames(MonoObject* self, MonoArray* names)
{
    // A font that is not dynamic reports the change and keeps its names.
    if (Font* font = NativeObjectOrRecord<Font>(self))
        font->SetFontNames(StdStringsFromManagedArray(names));
}

// The character is a single 16-bit unit, so a code point above 0xFFFF, which UTF-16 splits into
// two units, cannot be asked for as one.
extern "C" mono_bool Font_CUSTOM_HasCharacter(MonoObject* self, uint16_t character)
{
    Font* font = NativeObjectOrRecord<Font>(self);
    return font != nullptr && font->HasCharacter(character) ? 1 : 0;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Text.entries.inc"
