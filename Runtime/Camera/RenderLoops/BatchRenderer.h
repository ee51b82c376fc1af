#pragma once
// Collects the mesh renderers the render loop draws with one material pass
// and, when flushed, draws runs of them in as few calls as it can:
// renderers of one static batch with one gathered index list, small meshes
// of one layout transformed on the CPU into the device's dynamic buffer.
// Everything else is drawn one by one.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class ChannelAssigns;
struct SceneSlot;

struct BatchInstance
{
    Matrix4x4f matrix;
    BaseRenderer* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

class BatchRenderer
{
public:
    BatchRenderer() { m_Instances.reserve(128); }

    // Queues a mesh renderer (when no unit generates coordinates from
    // positions); anything else draws at once. Different channels flush first.
    void Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels, const SceneSlot& slot,
             int transformType);
    void Flush();

private:
    std::vector<BatchInstance> m_Instances;
    const ChannelAssigns* m_Channels = nullptr;
};

// Limits of a dynamic batch: vertex attributes per mesh and indices per batch.
enum
{
    kDynamicBatchMaxVertexAttributes = 900,
    kDynamicBatchMaxIndices = 900,
    // Bytes of the static batch's gathered index list.
    kStaticBatchIndexBufferBytes = 0x6000,
};

// The sub-mesh's 16-bit indices appended to out (strips joined by two
// degenerate indices and padded to even length); offset added to each.
void AppendSubMeshIndices(std::vector<uint16_t>& out, const uint16_t* indices, uint32_t indexCount,
                          bool strip, int offset);
