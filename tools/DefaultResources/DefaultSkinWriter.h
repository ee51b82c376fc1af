#pragma once
// Writes the default GUI skin of tools/lib/DefaultSkin.h into the built-in
// resources: its images as textures and the skin as a script object of the
// engine's GUISkin class. The skin's bytes come from the engine's own
// script-field writer, so they follow the reader's walk of the class in the
// engine assembly the managed runtime runs.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "tools/lib/DefaultSkin.h"

class MonoBehaviour;
class MonoManager;
class SerializedFileWriter;

// Adds the 26 images at their built-in IDs, the script asset "GUISkin" and
// the skin object; false, with the reason in error, when one cannot be made
// or written.
bool AddDefaultSkinResources(SerializedFileWriter& writer, MonoManager& manager, std::string& error);

// Sets fields of managed skin objects by name. The first field a class lacks
// (or the first Fail) is kept in error; later calls change nothing more
// than they can.
class ManagedFieldWriter
{
public:
    explicit ManagedFieldWriter(std::string& error);

    MonoClassField* Field(MonoObject* object, const char* name);
    template <class T> void Set(MonoObject* object, const char* name, T value)
    {
        if (MonoClassField* field = Field(object, name))
            mono_field_set_value(object, field, &value);
    }
    void SetObject(MonoObject* object, const char* name, MonoObject* value);
    MonoObject* Get(MonoObject* object, const char* name);
    void SetString(MonoObject* object, const char* name, const std::string& value);
    // A value type of floats: a colour (4) or a vector (2).
    void SetFloats(MonoObject* object, const char* name, const float* values);
    void SetOffsets(MonoObject* style, const char* name, const DefaultSkinOffsets& offsets);
    void Fail(const std::string& why)
    {
        if (m_Error.empty())
            m_Error = why;
    }

private:
    std::string& m_Error;
};

// A GUIStyle of the engine assembly filled from a row of the default skin;
// images are the managed textures of kDefaultSkinTextures, in that order.
MonoObject* MakeDefaultStyle(MonoClass* styleClass, const DefaultSkinStyle& row,
                             const std::vector<MonoObject*>& images, ManagedFieldWriter& fill);

// A new GUISkin script object with the default skin's twenty styles over
// images, no custom styles and the default text-editing settings; null (and
// nothing left behind) with the reason in error.
MonoBehaviour* CreateDefaultStyledSkin(MonoManager& manager, const std::vector<MonoObject*>& images,
                                       std::string& error);
