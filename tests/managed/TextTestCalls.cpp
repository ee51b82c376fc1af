#include "TextTestCalls.h"

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// A font without glyphs, dynamic or not, holding the names given.
MonoObject* MakeFont(mono_bool dynamic, MonoArray* names)
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->m_ConvertCase = dynamic ? int(Font::kDynamicFont) : 0;
    for (int i = 0; i < ManagedArrayLengthOrZero(names); ++i)
        font->m_FontNames.push_back(
            ManagedStringToStdString(reinterpret_cast<MonoString*>(GetManagedArrayReference(names, i))));
    return GetOrCreateManagedObject(font);
}

// The vertex count of the text mesh's mesh; with clear, the mesh is emptied
// afterwards, so that a later count above 0 shows a rebuild.
int TextMeshVertexCount(MonoObject* wrapper, mono_bool clear)
{
    TextMesh* text = NativeObjectOrRecord<TextMesh>(wrapper);
    if (text == nullptr)
        return -1;
    Mesh* mesh = text->GetMesh();
    const int count = mesh->GetVertexCount();
    if (clear)
        mesh->Clear();
    return count;
}

// Elements enabled since the last GUI layer render join the set it hit-tests.
void ApplyPendingGUIElements()
{
    GUIElement::ApplyPendingChanges();
}
} // namespace

void RegisterTextTestInternalCalls()
{
    AddEngineInternalCall("NivexTests.TextNative::MakeFont", InternalCallEntry<&MakeFont>::Address());
    AddEngineInternalCall("NivexTests.TextNative::TextMeshVertexCount",
                          InternalCallEntry<&TextMeshVertexCount>::Address());
    AddEngineInternalCall("NivexTests.TextNative::ApplyPendingGUIElements",
                          InternalCallEntry<&ApplyPendingGUIElements>::Address());
}
