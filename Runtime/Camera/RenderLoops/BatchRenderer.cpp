/*
 * Add queues mesh renderers that share one set of channels and Flush draws them; a lone instance
 * goes through its own Render, while more go to RenderMultiple, which walks the queue in order and
 * cuts it into runs. A run begins at the first undrawn instance and grows while its successors
 * match it, so the sort order of the caller decides how much is merged. Both run functions return
 * how many instances they consumed, and that moves the cursor. They share one scratch index list,
 * whose contents last only until the next run or part clears it.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include <algorithm>
#include <bitset>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TransformVertices.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// What the run tests compare for one instance. A null vbo marks an instance that cannot be drawn
// or merged, and the callers test it before they touch subMesh.
struct RunHead
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // Channels asked for that the buffer lacks. Instances merge only when these bits agree, and a
    // dynamic batch needs them to be 0 because it copies the vertex data itself.
    uint32_t missing = uint32_t(-1);
    const SubMesh* subMesh = nullptr;
};

// The casts hold because BatchRenderer::Add queues only renderers of type kRendererMesh; any other
// caller of RenderMultiple must keep to that.
RunHead Describe(const BatchInstance& instance, uint32_t sourceMask)
{
    RunHead head;
    MeshRenderer& renderer = static_cast<MeshRenderer&>(*static_cast<Renderer*>(instance.renderer));
    head.mesh = renderer.GetMeshUsed();
    if (head.mesh == nullptr || head.mesh->GetSubMeshCount() == 0)
        return head;
    const int count = head.mesh->GetSubMeshCount();
    // Clamped as unsigned, so both a too large and a negative index pick the last sub-mesh: with 3
    // sub-meshes, 7 and -1 both give 2.
    head.subMesh = &head.mesh->GetSubMesh(int(std::min(unsigned(instance.subsetIndex), unsigned(count - 1))));
    head.vbo = head.mesh->GetUpdatedVBO(sourceMask, head.missing);
    return head;
}

// The 16-bit indices of a sub-mesh in the buffer's copy.
const uint16_t* SubMeshIndices(const Mesh& mesh, const SubMesh& subMesh, const VertexStreamLayout& layout)
{
    // firstByte counts bytes of the mesh's own indices, so a 32-bit mesh needs it halved to
    // address the 16-bit copy: index 30 lies at byte 120, which becomes byte 60 and element 30
    // again.
    const uint32_t firstByte = mesh.Uses16BitIndices() ? subMesh.firstByte : subMesh.firstByte / 2;
    return layout.indices != nullptr ? layout.indices + firstByte / 2 : nullptr;
}

// The fallback for whatever cannot be merged. The world matrix is set per instance, and instances
// without a buffer are passed over.
void DrawOneByOne(const BatchInstance* instances, size_t count, const ChannelAssigns& channels)
{
    const uint32_t sourceMask = channels.GetSourceMap();
    for (size_t i = 0; i < count; ++i)
    {
        RunHead head = Describe(instances[i], sourceMask);
        if (head.vbo == nullptr)
            continue;
        SetWorldMatrixAndFlags(instances[i].matrix, instances[i].transformType);
        DrawVBOSubMesh(*head.vbo, *head.mesh, channels, instances[i].subsetIndex, head.missing, -1);
    }
}

void AddBatchStats(int instances, int indexCount, bool strip, int vertices, uint64_t start)
{
    GfxDeviceStats::DrawStats& stats = GetGfxDevice().GetFrameStats().draw;
    stats.batches += 1;
    stats.batchedObjects += instances;
    // A strip of n indices counts n - 2 triangles, the degenerate ones of the joins included: 12
    // indices give 10 as a strip and 4 as a list.
    stats.batchedTriangles += strip ? std::max(indexCount - 2, 0) : indexCount / 3;
    stats.batchedVertices += vertices;
    stats.batchedDrawTicks += GfxTicksNow() - start;
}

std::vector<uint16_t>& StaticIndexBuffer()
{
    // Built at full size once, so that clear() keeps the capacity and gathering a run within the
    // byte limit does not allocate.
    static std::vector<uint16_t> buffer(kStaticBatchIndexBufferBytes / 2);
    return buffer;
}

// Returns how many instances the static run starting at instances[0] drew (at least 1).
size_t RenderStaticRun(const BatchInstance* instances, size_t count, const ChannelAssigns& channels,
                       const RunHead& head, int staticIndex)
{
    const uint32_t sourceMask = channels.GetSourceMap();
    const bool strip = head.subMesh != nullptr && head.subMesh->isTriStrip != 0;
    size_t run = 1;
    if (head.vbo != nullptr)
    {
        // Upper bound of the gathered indices: one padding index for the first strip, and two join
        // indices plus one padding index for each later one. Lists are counted the same way and
        // merely end up below it.
        uint32_t estimate = head.subMesh->indexCount + 1;
        for (; run < count; ++run)
        {
            const BatchInstance& next = instances[run];
            RunHead other = Describe(next, sourceMask);
            if (other.vbo == nullptr)
                break;
            estimate += other.subMesh->indexCount + 3;
            // The limit is in bytes, hence the doubling. With sub-meshes of 100 indices the
            // estimate is 101 + 103 per further instance, so 119 fit (12255 indices) and the next
            // would reach 12358, past the 12288 the buffer holds.
            if (2 * estimate >= kStaticBatchIndexBufferBytes ||
                next.renderer->GetStaticBatchIndex() != staticIndex ||
                (other.subMesh->isTriStrip != 0) != strip || other.vbo != head.vbo ||
                next.transformType != instances[0].transformType || other.missing != head.missing)
                break;
        }
    }
    VertexStreamLayout layout;
    if (head.vbo != nullptr)
        head.vbo->GetVertexLayout(layout);
    // Returning 1 leaves the rest of the run for the caller, which starts over with the next
    // instance as head.
    if (head.vbo == nullptr || run < 2 || layout.indices == nullptr)
    {
        DrawOneByOne(instances, 1, channels);
        return 1;
    }
    const uint64_t start = GfxTicksNow();
    std::vector<uint16_t>& gathered = StaticIndexBuffer();
    gathered.clear();
    uint32_t firstVertex = 0xFFFFFFFFu, endVertex = 0, vertexSum = 0, triangleSum = 0;
    const int subMeshCount = head.mesh->GetSubMeshCount();
    for (size_t i = 0; i < run; ++i)
    {
        // Looked up in the head's mesh for the whole run, which relies on instances with the same
        // VBO using the same mesh.
        const SubMesh& s = head.mesh->GetSubMesh(
            int(std::min(unsigned(instances[i].subsetIndex), unsigned(subMeshCount - 1))));
        // No offset is needed, as the indices already address the one shared vertex buffer.
        AppendSubMeshIndices(gathered, SubMeshIndices(*head.mesh, s, layout), s.indexCount, strip, 0);
        // The draw is given the span that encloses all the sub-meshes, gaps included: vertices 0
        // to 99 and 300 to 349 give first 0 and count 350.
        firstVertex = std::min(firstVertex, s.firstVertex);
        endVertex = std::max(endVertex, s.firstVertex + s.vertexCount);
        vertexSum += s.vertexCount;
        triangleSum += s.triangleCount;
    }
    // Statically batched renderers share one render transform.
    SetWorldMatrixAndFlags(instances[run - 1].matrix, instances[run - 1].transformType);
    head.vbo->DrawCustomIndexed(channels, gathered.data(), uint32_t(gathered.size()), strip ? 1 : 0,
                                triangleSum, firstVertex, endVertex - firstVertex, head.missing);
    AddBatchStats(int(run), int(gathered.size()), strip, int(vertexSum), start);
    return run;
}

// Merges small meshes from different buffers by transforming their vertices to world space and
// rebasing their indices. It returns the number of instances consumed, at least 1, and the head
// must be outside any static batch, as RenderMultiple ensures.
size_t RenderDynamicRun(const BatchInstance* instances, size_t count, const ChannelAssigns& channels,
                        const RunHead& head)
{
    const uint32_t sourceMask = channels.GetSourceMap();
    const BuildSettings* build = BuildSettingsInstanceIfExists();
    const bool enabled = build == nullptr || build->enableDynamicBatching;
    const uint32_t channelCount = uint32_t(std::bitset<32>(sourceMask).count());
    // The vertex limit shrinks as channels are added: 900 attributes allow 300 vertices with 3
    // channels but 225 with 4. Without build settings batching counts as enabled.
    if (head.vbo == nullptr || head.missing != 0 || !enabled ||
        channelCount * head.subMesh->vertexCount > kDynamicBatchMaxVertexAttributes ||
        head.subMesh->indexCount + 1 > 64000)
    {
        DrawOneByOne(instances, 1, channels);
        return 1;
    }
    const bool strip = head.subMesh->isTriStrip != 0;
    uint32_t vertexSum = head.subMesh->vertexCount;
    uint32_t estimate = head.subMesh->indexCount + 1;
    size_t run = 1;
    for (; run < count; ++run)
    {
        const BatchInstance& next = instances[run];
        RunHead other = Describe(next, sourceMask);
        if (other.vbo == nullptr)
            break;
        // Added before the tests, so the totals may include the instance that ends the run. They
        // serve only as upper bounds for the lock; the unlock gets the real counts.
        vertexSum += other.subMesh->vertexCount;
        estimate += other.subMesh->indexCount + 3;
        if (next.renderer->GetStaticBatchIndex() != 0 ||
            channelCount * other.subMesh->vertexCount > kDynamicBatchMaxVertexAttributes ||
            estimate > kDynamicBatchMaxIndices || (other.subMesh->isTriStrip != 0) != strip ||
            next.transformType != instances[0].transformType || other.missing != head.missing)
            break;
    }
    if (run < 2)
    {
        DrawOneByOne(instances, 1, channels);
        return 1;
    }
    DynamicVBO& dynamic = GetGfxDevice().GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    const uint64_t start = GfxTicksNow();
    if (!dynamic.Lock(sourceMask, vertexSum, estimate,
                      strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles,
                      &vertexMemory, &indexMemory))
    {
        // The whole run is still drawn and consumed when the dynamic buffer gives no memory.
        DrawOneByOne(instances, run, channels);
        return run;
    }
    const int stride = PackedVertexStride(sourceMask);
    uint8_t* vertices = static_cast<uint8_t*>(vertexMemory);
    uint16_t* indices = static_cast<uint16_t*>(indexMemory);
    uint32_t verticesWritten = 0, indicesWritten = 0, triangles = 0;
    std::vector<uint16_t>& scratch = StaticIndexBuffer();
    for (size_t i = 0; i < run; ++i)
    {
        RunHead part = Describe(instances[i], sourceMask);
        // Read only: a mapping for writing would upload the whole buffer again
        // at the unmap and wait for the draws still using it.
        VertexStreamLayout layout;
        if (!part.vbo->GetVertexStreamForRead(layout))
        {
            part.vbo->UnmapVertexStream();
            continue;
        }
        const SubMesh& s = *part.subMesh;
        scratch.clear();
        const uint16_t* source = SubMeshIndices(*part.mesh, s, layout);
        // The offset moves indices from the source buffer to the place of the copied vertices:
        // with 24 vertices written and firstVertex 40 it is -16, so index 45 becomes 29.
        if (source != nullptr)
            AppendSubMeshIndices(scratch, source, s.indexCount, strip,
                                 int(verticesWritten) - int(s.firstVertex));
        // The join of a strip to the one before it.
        if (strip && indicesWritten > 0 && !scratch.empty())
        {
            // Scratch is cleared for each part, so AppendSubMeshIndices sees an empty list and
            // adds no join; it has to be made here against the indices already written.
            indices[indicesWritten] = indices[indicesWritten - 1];
            indices[indicesWritten + 1] = scratch[0];
            indicesWritten += 2;
        }
        std::copy(scratch.begin(), scratch.end(), indices + indicesWritten);
        indicesWritten += uint32_t(scratch.size());

        VertexChannelSource sources[6];
        for (int c = 0; c < 6; ++c)
        {
            if ((sourceMask & (1u << c)) == 0)
                continue;
            if (layout.channels[c] == nullptr)
            {
                ConsolePrintf("chns: %d req: %d\n", 1 << c, int(sourceMask));
                continue;
            }
            // A stride of 0 means tightly packed, so the channel's own size is the step.
            const size_t channelStride =
                layout.strides[c] != 0 ? size_t(layout.strides[c]) : size_t(GetVertexChannelSize(c));
            sources[c].data = static_cast<const uint8_t*>(layout.channels[c]) + channelStride * s.firstVertex;
            sources[c].stride = channelStride;
        }
        TransformVerticesStrided(sources, sourceMask, instances[i].matrix, s.vertexCount,
                                 vertices + size_t(verticesWritten) * size_t(stride));
        verticesWritten += s.vertexCount;
        triangles += s.triangleCount;
        part.vbo->UnmapVertexStream();
    }
    dynamic.Unlock(verticesWritten, indicesWritten);
    // The vertices are already scaled: a uniform scale's normals need normalizing.
    int type = instances[run - 1].transformType;
    // Only the two scale bits change: a type of 3 becomes 5.
    if (type & 2)
        type = (type & ~2) | 4;
    // The instance matrices are already in the vertices, so any other world matrix would transform
    // them twice.
    SetWorldMatrixAndFlags(Matrix4x4f::identity, type);
    dynamic.Draw(channels, triangles);
    AddBatchStats(int(run), int(indicesWritten), strip, int(verticesWritten), start);
    return run;
}
} // namespace

// Padding and join keep each strip starting at an even position, which preserves its winding.
// Strips 0 1 2 and 3 4 5 become 0 1 2 2, then 2 3, then 3 4 5 5, the second starting at position
// 6. Index plus offset must fit 16 bits or it wraps.
void AppendSubMeshIndices(std::vector<uint16_t>& out, const uint16_t* indices, uint32_t indexCount,
                          bool strip, int offset)
{
    if (indices == nullptr || indexCount == 0)
        return;
    if (strip && !out.empty())
    {
        const uint16_t last = out.back();
        out.push_back(last);
        out.push_back(uint16_t(int(indices[0]) + offset));
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        out.push_back(uint16_t(int(indices[i]) + offset));
    if (strip && (indexCount & 1) != 0)
        out.push_back(out.back());
}

// The loop ends because both run functions consume at least one instance. A static batch index of
// 0 means the renderer belongs to no static batch.
void MeshRenderer::RenderMultiple(const BatchInstance* instances, size_t count,
                                  const ChannelAssigns& channels)
{
    const uint32_t sourceMask = channels.GetSourceMap();
    size_t cursor = 0;
    while (cursor < count)
    {
        const BatchInstance* head = instances + cursor;
        const RunHead described = Describe(*head, sourceMask);
        const int staticIndex = head->renderer->GetStaticBatchIndex();
        cursor += staticIndex != 0 ? RenderStaticRun(head, count - cursor, channels, described, staticIndex)
                                   : RenderDynamicRun(head, count - cursor, channels, described);
    }
}

void BatchRenderer::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels,
                        const SceneSlot& slot, int transformType)
{
    // Compared by content, so equal assignments at different addresses still share a batch.
    if (m_Channels != nullptr && !(*m_Channels == channels))
        Flush();
    // Only the address is kept, so the assignments must live until the next Flush.
    m_Channels = &channels;
    // A dynamic batch feeds world-space positions to the device, which would alter coordinates
    // generated from object-space ones.
    if (!GetGfxDevice().HasPositionTexGen() && renderer.GetRendererType() == kRendererMesh)
    {
        m_Instances.push_back(BatchInstance{slot.worldMatrix, &renderer, subsetIndex, transformType});
        return;
    }
    SetWorldMatrixAndFlags(slot.worldMatrix, transformType);
    renderer.Render(subsetIndex, channels);
}

// Must run before the device state the queued instances rely on is changed, since nothing of that
// state is stored here apart from the channels. An empty queue draws nothing.
void BatchRenderer::Flush()
{
    const size_t count = m_Instances.size();
    if (count == 1)
    {
        SetWorldMatrixAndFlags(m_Instances[0].matrix, m_Instances[0].transformType);
        m_Instances[0].renderer->Render(m_Instances[0].subsetIndex, *m_Channels);
    }
    else if (count > 1)
        MeshRenderer::RenderMultiple(m_Instances.data(), count, *m_Channels);
    m_Instances.clear();
    m_Channels = nullptr;
}
