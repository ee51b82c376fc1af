#pragma once
// Lends render textures for a few frames: filters, grab passes and scripts
// take one of a size and format and give it back; a returned texture serves
// later requests with the same settings and is destroyed after 16 frames
// without use. Main thread only.

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

class RenderTexture;

class RenderBufferManager
{
public:
    RenderBufferManager() = default;
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // Width or height -1: the current camera's pixel size. Null for a cube
    // that is not square and a power of two, or -1 without a camera.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool isCube,
                                 bool isPowerOfTwo);
    // A texture that was not lent is reported and stays out of the pool.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: destroys what has been free for more than 15 frames.
    void GarbageCollect();
    // Destroys every texture, lent or free.
    void Cleanup();

    int GetFrameCounter() const { return m_Frame; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    // (frame at release, instance ID), oldest first.
    std::vector<std::pair<int, int>> m_Free;
    std::set<int> m_Taken;
    int m_CreatedCount = 0;
    int m_Frame = 0;
};

void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
// Null before InitializeRenderBufferManager and after CleanupRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
// Creates the manager on first use.
RenderBufferManager& GetRenderBufferManager();
// The player loop's frame step and level loading's teardown steps.
void InstallRenderBufferManagerHooks();
