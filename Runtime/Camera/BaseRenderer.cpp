/*
 * Ties a renderer to its scene node, whose slot doubles as the visibility flag and as the source
 * of the world matrix.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

BaseRenderer::BaseRenderer(RendererType type)
    : m_SceneNode(this), m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f), m_RendererType(uint8_t(type)),
      m_LightmapIndex(kNoLightmap), m_CastShadows(true), m_ReceiveShadows(true)
{
}

BaseRenderer::~BaseRenderer()
{
    // Only unlinks: the derived part is already destroyed here, so an override of BecameInvisible
    // could no longer run.
    m_SceneNode.listNode.RemoveFromList();
}

void BaseRenderer::GetWorldMatrix(Matrix4x4f& matrix)
{
    matrix = m_SceneNode.slot != nullptr ? m_SceneNode.slot->worldMatrix : Matrix4x4f::identity;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmap;
        return;
    }
    m_LightmapIndex = uint8_t(index == -1 ? kNoLightmap : index);
}

void BaseRenderer::RemoveFromScene()
{
    if (!m_SceneNode.IsLinked())
        return;
    // Read before the removal, because the scene may release the slot there and a later test would
    // miss the notification.
    const bool hadSlot = m_SceneNode.slot != nullptr;
    if (Scene* scene = GetScenePtr())
        scene->RemoveRenderer(m_SceneNode);
    else
        m_SceneNode.listNode.RemoveFromList();
    if (hadSlot)
        BecameInvisible();
}
