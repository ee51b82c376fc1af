/*
 * Keeps render textures for reuse by moving their instance IDs between a lent set and a free list.
 * GetTempBuffer settles the requested format and size, then takes a matching free entry or builds
 * a new texture. ReleaseTempBuffer stamps the returned entry with the frame counter, which
 * GarbageCollect advances before it destroys entries that stayed free too long. Because the pool
 * stores IDs, a texture destroyed elsewhere is simply not found at lookup. The one manager lives
 * in s_Manager, and the installed hooks let the player loop and level loading drive it.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <cstdio>

#include "External/zelvik/Library/Pass.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CameraViewHooks.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
RenderBufferManager* s_Manager = nullptr;

void GarbageCollectHook()
{
    // Tests the pointer, because GetRenderBufferManager would create a manager only to find it
    // empty.
    if (s_Manager != nullptr)
        s_Manager->GarbageCollect();
}

void CleanupHook()
{
    if (s_Manager != nullptr)
        s_Manager->Cleanup();
    // The grab passes' texture went with the pool.
    Zelvik::ClearGrabTexture();
}
} // namespace

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  bool isCube, bool isPowerOfTwo)
{
    // Textures store the resolved format (see RenderTexture::SetColorFormat), so the default has
    // to be resolved before the search compares formats.
    if (colorFormat == kRenderTextureFormatDefault && GetGfxDeviceIfExists() != nullptr)
        colorFormat = GetGfxDevice().GetDefaultRenderTextureFormat();
    if (width > 0 && height > 0)
    {
        if (isCube && (!IsPowerOfTwo(uint32_t(width)) || width != height))
            return nullptr;
    }
    else
    {
        CameraViewHooks& views = GetCameraViewHooks();
        CurrentCameraView camera;
        if (isCube || views.getCurrentCamera == nullptr || !views.getCurrentCamera(camera))
            return nullptr;
        const Rectf pixels = camera.pixelRect;
        // Only a side of exactly -1 is replaced, rounded to the nearest pixel: 512 x -1 with a
        // 1024 x 768 camera gives 512 x 768.
        if (width == -1)
            width = int(pixels.width + 0.5f);
        if (height == -1)
            height = int(pixels.height + 0.5f);
    }

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = dynamic_pptr_cast<RenderTexture>(InstanceIDToObjectIfLoaded(it->second));
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetIsCubemap() != isCube ||
            texture->GetIsPowerOfTwo() != isPowerOfTwo || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        // The ID is copied before the erase, which invalidates the iterator.
        m_Taken.insert(it->second);
        m_Free.erase(it);
        // The last borrower may have changed the sampling settings, so a reused texture starts
        // again with the wrap mode the RenderTexture constructor sets.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = 1;
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->Reset();
    texture->SetPowerOfTwo(isPowerOfTwo);
    texture->SetHideFlags(Object::kHideFlagsDontSave);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_CreatedCount);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetCubemap(isCube);
    // Awake comes after the setters because it corrects the values they stored and enters the
    // texture in the list of render textures.
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_Taken.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto it = m_Taken.find(texture->GetInstanceID());
    // A second release of the same texture also ends here, since the first one took its ID out of
    // the set.
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_Taken.erase(it);
    m_Free.emplace_back(m_Frame, texture->GetInstanceID());
}

void RenderBufferManager::GarbageCollect()
{
    ++m_Frame;
    for (size_t i = 0; i < m_Free.size();)
    {
        const int released = m_Free[i].first;
        // An entry released at frame 10 survives at frame 25 (difference 15) and goes at 26. One
        // stamped later than the counter goes at once.
        if (m_Frame - released > 15 || released > m_Frame)
        {
            if (Object* texture = InstanceIDToObjectIfLoaded(m_Free[i].second))
                DeleteObject(texture);
            // The next entry moves into slot i, so i must not advance here.
            m_Free.erase(m_Free.begin() + long(i));
        }
        else
        {
            ++i;
        }
    }
}

void RenderBufferManager::Cleanup()
{
    std::vector<int> ids;
    for (const auto& entry : m_Free)
        ids.push_back(entry.second);
    ids.insert(ids.end(), m_Taken.begin(), m_Taken.end());
    // Both containers are emptied before the first deletion, so nothing that a deletion sets off
    // can meet IDs about to die.
    m_Free.clear();
    m_Taken.clear();
    for (int id : ids)
        if (Object* texture = InstanceIDToObjectIfLoaded(id))
            DeleteObject(texture);
}

void InitializeRenderBufferManager()
{
    if (s_Manager == nullptr)
        s_Manager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_Manager;
}

RenderBufferManager& GetRenderBufferManager()
{
    InitializeRenderBufferManager();
    return *s_Manager;
}

void InstallRenderBufferManagerHooks()
{
    GetPlayerLoopHooks().renderBufferFrameUpdate = &GarbageCollectHook;
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    hooks.cleanupRenderBufferManager = &CleanupHook;
    hooks.releaseRenderBufferManager = &CleanupRenderBufferManager;
}
