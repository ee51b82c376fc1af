// The GUI text's material binding where the built-in resources hold no
// "Font.mat": with nothing to copy it answers null and the text keeps no
// material.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptSceneFixture.h"

extern "C" MonoObject* GUIText_CUSTOM_get_material(MonoObject* self);

namespace
{
class TextBindingsTest : public ScriptSceneFixture
{
};
} // namespace

TEST_F(TextBindingsTest, AGUITextWithoutAnyMaterialReadsNullAndStoresNothing)
{
    ASSERT_EQ(nullptr, ResourceManager::GetBuiltinResource<Material>("Font.mat"));
    GameObject* owner = NewGameObjectWithComponents("Bare text", "Transform", "GUIText", nullptr);
    ASSERT_NE(nullptr, owner);
    m_Objects.push_back(owner->GetInstanceID());
    GUIText* text = owner->QueryComponent<GUIText>();
    MonoObject* wrapper = GetOrCreateManagedObject(text);
    ASSERT_NE(nullptr, wrapper);
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(nullptr, GUIText_CUSTOM_get_material(wrapper)) << "call " << call;
        EXPECT_EQ(0, text->m_Material.GetInstanceID()) << "call " << call;
    }
}
