// Script components with OnRenderObject join the render manager's pass while
// enabled; the pass calls each once and survives scripts leaving it.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptSceneFixture.h"

namespace
{
class RenderObjectTest : public ScriptFramesFixture
{
protected:
    void SetUp() override
    {
        ScriptFramesFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Manager = Object::Produce<RenderManager>();
        Place(kRenderManagerSlot, m_Manager);
    }
    RenderManager* m_Manager = nullptr;
};
} // namespace

TEST_F(RenderObjectTest, ScriptsJoinWhileEnabledAndAreCalledOncePerPass)
{
    MonoBehaviour* first = NewScripted("RenderObjectOnceScript");
    MonoBehaviour* second = NewScripted("RenderObjectScript");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Take();
    EXPECT_EQ(GetRenderObjectBehaviourList().Size(), 2u);

    // The first script turns itself off during the walk; the second is still called.
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(Take(), "Once RenderObjectOnceScript,Render RenderObjectScript");
    EXPECT_EQ(GetRenderObjectBehaviourList().Size(), 1u);
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(Take(), "Render RenderObjectScript");

    second->SetEnabled(false);
    EXPECT_TRUE(GetRenderObjectBehaviourList().IsEmpty());
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(Take(), "");
    first->SetEnabled(true);
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(Take(), "Once RenderObjectOnceScript");
}
