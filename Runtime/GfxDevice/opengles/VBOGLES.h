#pragma once
// The OpenGL ES vertex buffers: a mesh's interleaved buffer (GLESVBO) and the
// device's dynamic scratch buffer (DynamicGLESVBO), both drawing through
// client-state arrays whose enables are diffed against the device's mask.

#include <map>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"

class GfxDevice;
struct GfxDeviceGLES;

// Enables the arrays the channel assignments need (less the missing
// channels, plus texture units generating from positions or normals), points
// them into the layout and stores the enabled mask.
void SetupVertexArrays(GfxDevice& device, const ChannelAssigns& channels, const VertexStreamLayout& layout,
                       uint32_t missingChannels);

class GLESVBO : public VBO
{
public:
    GLESVBO();
    ~GLESVBO() override;

    void UpdateVertexData(const VertexStreamLayout& layout) override;
    void UpdateIndexData(const VertexStreamLayout& layout) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, uint32_t topology,
                 uint32_t triangles, uint32_t firstVertex, uint32_t vertexCount,
                 uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                           uint32_t topology, uint32_t triangles, uint32_t firstVertex, uint32_t vertexCount,
                           uint32_t missingChannels) override;
    void UnloadBuffers() override;
    void ReloadBuffers() override;
    bool MapVertexStream(VertexStreamLayout& layout) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    bool IsMapped() const override { return m_IsMapped; }
    bool GetVertexStreamForRead(VertexStreamLayout& layout) override;
    void GetVertexLayout(VertexStreamLayout& layout) const override { layout = m_Layout; }
    void MarkBuffersLost() override {}
    int GetVertexDataSize() const override { return m_ClientSize; }

    unsigned int GetGLBuffer() const { return m_Buffer; }
    int GetStride() const { return m_Stride; }
    size_t GetVertexArrayObjectCount() const { return m_VertexArrays.size(); }

private:
    void DrawInternal(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                      uint32_t topology, uint32_t triangles, uint32_t vertexCount, uint32_t missingChannels);
    void DeleteVertexArrays();
    void UploadClientCopy();
    // The stored layout with its channel offsets turned into pointers into
    // the client copy.
    void ClientLayout(VertexStreamLayout& layout) const;

    VertexStreamLayout m_Layout;
    unsigned int m_Buffer;
    int m_ClientSize;
    int m_Stride;
    uint8_t* m_ClientCopy;
    std::map<uint32_t, unsigned int> m_VertexArrays; // source mask -> vertex array object
    bool m_ReadOnlyMapping;
};

class DynamicGLESVBO : public DynamicVBO
{
public:
    enum
    {
        kQuadCount = 16380, // covers vertices 0..65519
        kInitialVertexCapacity = 32768,
        kInitialIndexCapacity = 8096,
    };

    explicit DynamicGLESVBO(GfxDevice& device);
    ~DynamicGLESVBO() override;

    bool Lock(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, int primitiveType, void** vertices,
              void** indices) override;
    void Unlock(uint32_t vertexCount, uint32_t indexCount) override;
    void Draw(const ChannelAssigns& channels, uint32_t triangles) override;

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }
    const uint16_t* GetQuadIndices() const { return m_QuadIndices.empty() ? nullptr : m_QuadIndices.data(); }
    // What the last lock handed out, until the next lock (tests read drawn geometry).
    const void* GetVertexData() const { return m_Vertices; }

private:
    GfxDevice& m_Device;
    VertexStreamLayout m_Layout;
    std::vector<uint16_t> m_QuadIndices;
    void* m_Vertices;
    size_t m_VertexCapacity;
    void* m_Indices;
    size_t m_IndexCapacity;
};
