#pragma once
// Vertex buffers. A VBO belongs to one mesh: its channels are interleaved
// into a client copy once and uploaded into a GL array buffer (or kept in
// client memory for stream mode 1), while its 16-bit indices stay in the
// mesh's memory. A DynamicVBO is the device's single scratch buffer for
// geometry made every frame: lock for a vertex and index count, write,
// unlock, draw. Both draw with the channel assignments of the applied pass.

#include <cstdint>

#include "Runtime/Utilities/IntrusiveList.h"

class ChannelAssigns;

// Channel data of a vertex stream, one entry per ShaderChannel (position,
// normal, colour, texture coordinates 0 and 1, tangent).
struct VertexStreamLayout
{
    void* channels[6] = {};
    // Byte stride per channel; 0 means the channel's own size.
    int16_t strides[6] = {};
    // 16-bit indices in the owner's memory.
    const uint16_t* indices = nullptr;
    int indexWord0 = 0; // stored, not read by the device
    int vertexCount = 0;
    int indexWord1 = 0; // stored, not read by the device
};

// Bytes of one element of a channel (12, 12, 4, 8, 8, 16).
int GetVertexChannelSize(int channel);
// vertexCount times the sizes of the present channels.
int CalculateVertexDataSize(const VertexStreamLayout& layout);
// Writes the present channels interleaved in channel order; returns the
// stride, or 0 (nothing written) for a combination without a copy loop.
int InterleaveVertexChannels(const VertexStreamLayout& layout, void* destination);

class VBO
{
public:
    enum StreamMode
    {
        kStreamModeUpload = 0,     // uploaded into a GL buffer
        kStreamModeClientOnly = 1, // drawn from client memory
    };

    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexStreamLayout& layout) = 0;
    virtual void UpdateIndexData(const VertexStreamLayout& layout) = 0;
    // indexCount indices from firstIndexByte into the stored indices, as a
    // list (topology 0) or strip (1); nothing without stored indices.
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                         uint32_t topology, uint32_t triangles, uint32_t firstVertex, uint32_t vertexCount,
                         uint32_t missingChannels) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                   uint32_t topology, uint32_t triangles, uint32_t firstVertex,
                                   uint32_t vertexCount, uint32_t missingChannels) = 0;
    virtual void UnloadBuffers() = 0;
    virtual void ReloadBuffers() = 0;
    // A layout into the client copy; the next unmap uploads it.
    virtual bool MapVertexStream(VertexStreamLayout& layout) = 0;
    virtual void UnmapVertexStream() = 0;
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsMapped() const = 0;
    // A layout into the client copy for reading; unmapping uploads nothing.
    virtual bool GetVertexStreamForRead(VertexStreamLayout& layout) = 0;
    virtual void GetVertexLayout(VertexStreamLayout& layout) const = 0;
    virtual void MarkBuffersLost() = 0;
    virtual int GetVertexDataSize() const = 0;

    int GetStreamMode() const { return m_StreamMode; }
    void SetStreamMode(int mode) { m_StreamMode = mode; }

protected:
    bool m_IsMapped;
    int m_StreamMode;

private:
    IntrusiveListNode m_ListNode;
};

// Every live VBO in creation order.
size_t GetVBOCount();

// Told of every draw of the dynamic buffer, with the vertices drawn (the
// effects' tests record their geometry through it).
class DynamicVBODrawObserver
{
public:
    virtual void OnDynamicDraw(const void* vertices, uint32_t channelMask, uint32_t stride, uint32_t vertexCount,
                               int primitiveType, uint32_t triangles) = 0;

protected:
    ~DynamicVBODrawObserver() {}
};

class DynamicVBO
{
public:
    enum
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1,     // no indices
        kDrawQuads = 2,             // no indices; drawn through the quad index list
        kDrawIndexedTriangleStrip = 3,
    };

    DynamicVBO();
    virtual ~DynamicVBO() {}
    // Memory for vertexCount vertices of the channels in the mask (room for
    // 8 when 0) and, for indexed types, indexCount indices. False, and
    // nothing to write, when it cannot be had.
    virtual bool Lock(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, int primitiveType,
                      void** vertices, void** indices) = 0;
    // The counts actually written; no vertices (or no indices for an indexed
    // type) make the next draw a no-op.
    virtual void Unlock(uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual void Draw(const ChannelAssigns& channels, uint32_t triangles) = 0;

    bool IsLocked() const { return m_IsLocked; }
    // Null for none.
    void SetDrawObserver(DynamicVBODrawObserver* observer) { m_DrawObserver = observer; }

protected:
    uint32_t m_LastChannelMask;
    uint32_t m_LastStride;
    uint32_t m_LastVertexCount;
    uint32_t m_LastIndexCount;
    int m_LastPrimitiveType;
    bool m_IsLocked;
    DynamicVBODrawObserver* m_DrawObserver = nullptr;
};
