/*
 * Stores mesh vertices and draws them, either from a GL buffer backed by a client copy (GLESVBO)
 * or from client memory refilled between draws (DynamicGLESVBO). Both describe interleaved data
 * with a VertexStreamLayout and pass it to SetupVertexArrays, which turns channel assignments into
 * GL array pointers. The enabledArrays mask in the device state is shared by these draws and must
 * match what GL has enabled. GLESVBO needs UpdateVertexData before it can draw; DynamicGLESVBO
 * needs Lock, then the caller's writes, Unlock and Draw. Interleaved channels lie in ascending
 * channel number, and the code computing offsets depends on that order.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Bytes per vertex, indexed by channel number. Each entry must equal components times type size in
// the two tables below: 3 floats are 12 bytes, 4 unsigned bytes are 4.
const int kChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

// GL components and type of each source channel.
const GLint kChannelComponents[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
const GLenum kChannelTypes[kShaderChannelCount] = {gl::FLOAT, gl::FLOAT, gl::UNSIGNED_BYTE,
                                                   gl::FLOAT, gl::FLOAT, gl::FLOAT};

enum
{
    kP = 1 << kShaderChannelVertex,
    kN = 1 << kShaderChannelNormal,
    kC = 1 << kShaderChannelColor,
    kU0 = 1 << kShaderChannelTexCoord0,
    kU1 = 1 << kShaderChannelTexCoord1,
    kT = 1 << kShaderChannelTangent,
};

// The channel combinations that have a copy loop; a lone texture channel
// may be either one.
bool IsSupportedCombination(uint32_t mask)
{
    // Changed in the local copy only: positions with just the second texture channel are looked up
    // as kP | kU0, while the caller goes on copying the real channel.
    if ((mask & kU0) == 0 && (mask & kU1) != 0)
        mask = (mask & ~uint32_t(kU1)) | kU0;
    // The match is exact and each entry contains kP, so a layout without positions is refused.
    static const uint32_t kSupported[] = {
        kP,
        kP | kT, kP | kN, kP | kU0, kP | kC,
        kP | kN | kT, kP | kN | kU0, kP | kN | kC, kP | kU0 | kT, kP | kU0 | kU1, kP | kC | kT, kP | kC | kU0,
        kP | kN | kU0 | kT, kP | kN | kU0 | kU1, kP | kN | kC | kU0, kP | kN | kC | kT, kP | kC | kU0 | kT,
        kP | kC | kU0 | kU1,
        kP | kN | kU0 | kU1 | kT, kP | kN | kC | kU0 | kT, kP | kN | kC | kU0 | kU1,
        kP | kN | kC | kU0 | kU1 | kT,
    };
    return std::find(std::begin(kSupported), std::end(kSupported), mask) != std::end(kSupported);
}

uint32_t PresentChannels(const VertexStreamLayout& layout)
{
    uint32_t mask = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (layout.channels[channel] != nullptr)
            mask |= 1u << channel;
    return mask;
}

// Target slots of the channel assignments the device sets arrays up for.
enum
{
    // Slot 4 has no array here, and SetupVertexArrays masks it out. From 5 on, each slot stands
    // for one texture unit.
    kTargetVertex = 1,
    kTargetColor = 2,
    kTargetNormal = 3,
    kTargetTexCoord0 = 5,
};

GLenum ArrayOfTarget(int target)
{
    switch (target)
    {
        case kTargetVertex: return gl::VERTEX_ARRAY;
        case kTargetColor: return gl::COLOR_ARRAY;
        case kTargetNormal: return gl::NORMAL_ARRAY;
        default: return gl::TEXTURE_COORD_ARRAY;
    }
}

// Coordinate arrays are switched per client texture unit, so the unit is selected first and stays
// selected afterwards. The caller has to record the change in enabledArrays.
void EnableArray(const GLESFunctions& gles, int target, bool enable)
{
    if (target >= kTargetTexCoord0)
        gles.ClientActiveTexture(gl::TEXTURE0 + GLenum(target - kTargetTexCoord0));
    if (enable)
        gles.EnableClientState(ArrayOfTarget(target));
    else
        gles.DisableClientState(ArrayOfTarget(target));
}

IntrusiveList& AllVBOs()
{
    static IntrusiveList list;
    return list;
}
} // namespace

int GetVertexChannelSize(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kChannelSizes[channel] : 0;
}

// The size after interleaving, whatever the source strides are. Positions, normals and one texture
// channel take 32 bytes, so 100 vertices need 3200.
int CalculateVertexDataSize(const VertexStreamLayout& layout)
{
    int size = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (layout.channels[channel] != nullptr)
            size += kChannelSizes[channel];
    return size * layout.vertexCount;
}

// Copies the present channels vertex by vertex and returns the stride, or returns 0 with the
// destination untouched when the combination is not listed. Positions, colours and first texture
// coordinates give a stride of 24, with offsets 0, 12 and 16. The destination must hold
// CalculateVertexDataSize bytes.
int InterleaveVertexChannels(const VertexStreamLayout& layout, void* destination)
{
    const uint32_t present = PresentChannels(layout);
    if (!IsSupportedCombination(present))
        return 0;
    struct Source
    {
        const uint8_t* data;
        int size;
        int stride;
    };
    Source sources[kShaderChannelCount];
    int count = 0;
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (layout.channels[channel] == nullptr)
            continue;
        const int size = kChannelSizes[channel];
        // A source stride of 0 means tightly packed, as in GL's own pointer calls.
        const int sourceStride = layout.strides[channel] != 0 ? layout.strides[channel] : size;
        sources[count++] = {static_cast<const uint8_t*>(layout.channels[channel]), size, sourceStride};
        stride += size;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int vertex = 0; vertex < layout.vertexCount; ++vertex)
    {
        for (int i = 0; i < count; ++i)
        {
            memcpy(out, sources[i].data + size_t(vertex) * size_t(sources[i].stride), size_t(sources[i].size));
            out += sources[i].size;
        }
    }
    return stride;
}

void ResetVertexClientState(GfxDeviceGLES& state)
{
    const GLESFunctions& gles = GLES();
    // The default object has to be bound first: array enables belong to the bound vertex array
    // object, so the calls below would otherwise change a cached one.
    if (GetGraphicsCaps().hasVertexArrayObjects && gles.BindVertexArrayOES != nullptr)
        gles.BindVertexArrayOES(0);
    gles.DisableClientState(gl::VERTEX_ARRAY);
    gles.DisableClientState(gl::COLOR_ARRAY);
    gles.DisableClientState(gl::NORMAL_ARRAY);
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        gles.ClientActiveTexture(gl::TEXTURE0 + GLenum(unit));
        gles.DisableClientState(gl::TEXTURE_COORD_ARRAY);
    }
    gles.ClientActiveTexture(gl::TEXTURE0);
    state.enabledArrays = 0;
}

// The buffer the layout's pointers refer to must already be bound to ARRAY_BUFFER, or 0 for client
// addresses, because each pointer call takes up the current binding. missingChannels has one bit
// for each source channel the data lacks.
void SetupVertexArrays(GfxDevice& device, const ChannelAssigns& channels, const VertexStreamLayout& layout,
                       uint32_t missingChannels)
{
    GfxDeviceGLES& state = device.GetGLESState();
    const GLESFunctions& gles = GLES();
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    // Units 2-7 only on a device with more than two.
    const int arrayUnits = units > 2 ? units : std::min(units, 2);

    // An array enabled without data would make GL read through a null pointer, so targets whose
    // channel is missing are dropped.
    uint32_t needed = channels.GetTargetMap();
    if (missingChannels & (1u << kShaderChannelVertex))
        needed &= ~(1u << kTargetVertex);
    if (missingChannels & (1u << kShaderChannelColor))
        needed &= ~(1u << kTargetColor);
    if (missingChannels & (1u << kShaderChannelNormal))
        needed &= ~(1u << kTargetNormal);
    if (missingChannels & (1u << kShaderChannelTexCoord0))
        needed &= ~(1u << kTargetTexCoord0);
    if (missingChannels & (1u << kShaderChannelTexCoord1))
        needed &= ~(1u << (kTargetTexCoord0 + 1));
    uint32_t usable = (1u << kTargetVertex) | (1u << kTargetColor) | (1u << kTargetNormal);
    for (int unit = 0; unit < arrayUnits; ++unit)
        usable |= 1u << (kTargetTexCoord0 + unit);
    needed &= usable;

    // Units generating coordinates get the positions or normals instead.
    const uint32_t sources = channels.GetSourceMap();
    uint32_t fromPosition = 0;
    uint32_t fromNormal = 0;
    for (int unit = 0; unit < units; ++unit)
    {
        if ((sources & (1u << kShaderChannelVertex)) && device.IsUnitTexGenFromPosition(unit))
            fromPosition |= 1u << (kTargetTexCoord0 + unit);
        else if ((sources & (1u << kShaderChannelNormal)) && device.IsUnitTexGenFromNormal(unit))
            fromNormal |= 1u << (kTargetTexCoord0 + unit);
    }
    // Added after the masking above, so a unit whose own texture channel is missing is still
    // enabled when its coordinates are generated.
    needed |= fromPosition | fromNormal;

    // Only arrays that differ are switched. With vertex and texture 0 needed (bits 1 and 5, value
    // 34) and vertex and colour enabled (bits 1 and 2, value 6), changed is 36: texture 0 goes on
    // and colour goes off.
    const uint32_t changed = needed ^ state.enabledArrays;
    for (int target = kTargetVertex; target < kTargetTexCoord0 + kMaxTextureUnits; ++target)
        if (changed & (1u << target))
            EnableArray(gles, target, (needed & (1u << target)) != 0);

    // Pointers are set for arrays that were already enabled too, since each draw can bring other
    // data.
    for (int target = kTargetVertex; target < kTargetTexCoord0 + kMaxTextureUnits; ++target)
    {
        const uint32_t bit = 1u << target;
        if ((needed & bit) == 0)
            continue;
        int source = channels.GetSourceForTarget(target);
        if (fromPosition & bit)
            source = kShaderChannelVertex;
        else if (fromNormal & bit)
            source = kShaderChannelNormal;
        if (source < 0 || source >= kShaderChannelCount)
            continue;
        const void* data = layout.channels[source];
        const GLsizei stride = layout.strides[source] != 0 ? layout.strides[source] : kChannelSizes[source];
        switch (target)
        {
            case kTargetVertex:
                gles.VertexPointer(kChannelComponents[source], kChannelTypes[source], stride, data);
                break;
            case kTargetColor:
                gles.ColorPointer(4, kChannelTypes[source], stride, data);
                break;
            case kTargetNormal:
                gles.NormalPointer(kChannelTypes[source], stride, data);
                break;
            default:
                gles.ClientActiveTexture(gl::TEXTURE0 + GLenum(target - kTargetTexCoord0));
                gles.TexCoordPointer((fromPosition | fromNormal) & bit ? 3 : kChannelComponents[source],
                                     kChannelTypes[source], stride, data);
                break;
        }
    }
    state.enabledArrays = needed;
}

// The list node is part of the object, so the list does not own the VBO. The destructor unlinks
// it, which keeps GetVBOCount at the number of live objects.
VBO::VBO() : m_IsMapped(false), m_StreamMode(kStreamModeUpload)
{
    AllVBOs().PushBack(m_ListNode);
}

VBO::~VBO()
{
    m_ListNode.RemoveFromList();
}

size_t GetVBOCount()
{
    return AllVBOs().Size();
}

// With a channel mask of 0, Draw does nothing until Lock and Unlock have supplied data.
DynamicVBO::DynamicVBO()
    : m_LastChannelMask(0), m_LastStride(0), m_LastVertexCount(0), m_LastIndexCount(0),
      m_LastPrimitiveType(kDrawIndexedTriangles), m_IsLocked(false)
{
}

GLESVBO::GLESVBO()
    : m_Buffer(0), m_ClientSize(0), m_Stride(0), m_ClientCopy(nullptr), m_ReadOnlyMapping(false)
{
}

GLESVBO::~GLESVBO()
{
    UnloadBuffers();
}

// A cached vertex array object keeps the buffer and offsets it was made with, so the cache must be
// dropped whenever the buffer or the layout changes. Later draws fill it again.
void GLESVBO::DeleteVertexArrays()
{
    const GLESFunctions& gles = GLES();
    for (const auto& entry : m_VertexArrays)
        if (gles.DeleteVertexArraysOES != nullptr)
            gles.DeleteVertexArraysOES(1, &entry.second);
    m_VertexArrays.clear();
}

// Replaces the whole buffer with the client copy. The binding goes back to 0 so that later pointer
// calls with client addresses are not read as buffer offsets.
void GLESVBO::UploadClientCopy()
{
    const GLESFunctions& gles = GLES();
    gles.BindBuffer(gl::ARRAY_BUFFER, m_Buffer);
    gles.BufferData(gl::ARRAY_BUFFER, m_ClientSize, m_ClientCopy, gl::STATIC_DRAW);
    gles.BindBuffer(gl::ARRAY_BUFFER, 0);
    if (GfxDevice* device = GetGfxDeviceIfExists())
    {
        device->GetFrameStats().changesIssued[kGfxChangeVBOUpload] += 1;
        device->GetFrameStats().changesIssued[kGfxChangeVBOUploadBytes] += m_ClientSize;
    }
}

// Interleaves the channels into the client copy, records where each one landed, then uploads. If
// the combination is not supported or memory runs out, the stride is 0, no channel is recorded and
// DrawInternal draws nothing.
void GLESVBO::UpdateVertexData(const VertexStreamLayout& source)
{
    VertexStreamLayout layout = source;
    // Tangents are never uploaded by this device.
    layout.channels[kShaderChannelTangent] = nullptr;

    const int size = CalculateVertexDataSize(layout);
    if (size != m_ClientSize)
    {
        free(m_ClientCopy);
        m_ClientCopy = size > 0 ? static_cast<uint8_t*>(malloc(size_t(size))) : nullptr;
        m_ClientSize = m_ClientCopy != nullptr ? size : 0;
    }
    m_Stride = m_ClientCopy != nullptr ? InterleaveVertexChannels(layout, m_ClientCopy) : 0;

    // Channel pointers into the interleaved data: offsets into the GL buffer,
    // or addresses in the client copy when drawing from client memory.
    uint8_t* base = m_StreamMode == kStreamModeClientOnly ? m_ClientCopy : nullptr;
    int offset = 0;
    VertexStreamLayout stored;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (layout.channels[channel] == nullptr || m_Stride == 0)
            continue;
        // Offsets must follow the order in which InterleaveVertexChannels copies. The first
        // channel has offset 0, so in buffer mode its stored pointer is null although its data is
        // there; ClientLayout allows for this.
        stored.channels[channel] =
            base != nullptr ? base + offset : reinterpret_cast<uint8_t*>(uintptr_t(offset));
        stored.strides[channel] = int16_t(m_Stride);
        offset += kChannelSizes[channel];
    }
    // The indices are not copied: draws read the caller's array, which must stay alive until
    // UpdateIndexData or another vertex update replaces the pointer.
    stored.indices = source.indices;
    stored.indexWord0 = source.indexWord0;
    stored.vertexCount = source.vertexCount;
    stored.indexWord1 = source.indexWord1;
    m_Layout = stored;

    const GLESFunctions& gles = GLES();
    if (m_Buffer == 0)
    {
        if (m_StreamMode == kStreamModeClientOnly)
        {
            DeleteVertexArrays();
            return;
        }
        gles.GenBuffers(1, &m_Buffer);
        if (m_Buffer == 0)
        {
            DeleteVertexArrays();
            return;
        }
    }
    UploadClientCopy();
    DeleteVertexArrays();
}

// Cached vertex arrays can stay, since the index pointer is handed to DrawElements at each draw
// and is not part of them.
void GLESVBO::UpdateIndexData(const VertexStreamLayout& layout)
{
    m_Layout.indices = layout.indices;
    m_Layout.indexWord0 = layout.indexWord0;
    m_Layout.indexWord1 = layout.indexWord1;
}

// firstIndexByte counts bytes, not indices: 12 starts at the seventh 16-bit index. Index values
// are used as stored, without adding firstVertex.
void GLESVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                      uint32_t topology, uint32_t triangles, uint32_t firstVertex, uint32_t vertexCount,
                      uint32_t missingChannels)
{
    if (m_Layout.indices == nullptr)
        return;
    const uint16_t* indices =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(m_Layout.indices) + firstIndexByte);
    DrawInternal(channels, indices, indexCount, topology, triangles, vertexCount, missingChannels);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                uint32_t topology, uint32_t triangles, uint32_t firstVertex, uint32_t vertexCount,
                                uint32_t missingChannels)
{
    if (indices == nullptr)
        return;
    DrawInternal(channels, indices, indexCount, topology, triangles, vertexCount, missingChannels);
}

void GLESVBO::DrawInternal(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                           uint32_t topology, uint32_t triangles, uint32_t vertexCount, uint32_t missingChannels)
{
    // Without its GL buffer (unloaded, or never made) the stored channel
    // offsets point nowhere, and without a client copy there is nothing to
    // draw from: the mesh must hand its vertices over again first.
    if (IsVertexBufferLost() || m_ClientCopy == nullptr || m_Stride == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    GfxDeviceGLES& state = device.GetGLESState();
    const GLESFunctions& gles = GLES();
    const bool hasVertexArrays = GetGraphicsCaps().hasVertexArrayObjects && gles.BindVertexArrayOES != nullptr;
    // The cache key is the source map, which tells nothing about indirect wiring or generated
    // coordinates, so draws with either of these set up their arrays anew.
    const bool useVertexArray = hasVertexArrays && m_Buffer != 0 && channels.IsDirectlyWired() &&
                                !device.HasPositionTexGen() && !device.HasNormalTexGen();
    // Saved because a cached object has array enables of its own. The mask is put back after the
    // draw, when the default object is bound again.
    const uint32_t savedArrays = state.enabledArrays;

    bool setUp = true;
    if (useVertexArray)
    {
        const uint32_t key = channels.GetSourceMap();
        std::map<uint32_t, unsigned int>::iterator it = m_VertexArrays.find(key);
        if (it != m_VertexArrays.end())
        {
            gles.BindVertexArrayOES(it->second);
            setUp = false;
        }
        else
        {
            GLuint vertexArray = 0;
            gles.GenVertexArraysOES(1, &vertexArray);
            m_VertexArrays[key] = vertexArray;
            // A new object starts with every array disabled.
            state.enabledArrays = 0;
            gles.BindVertexArrayOES(vertexArray);
        }
    }
    else if (hasVertexArrays)
    {
        gles.BindVertexArrayOES(0);
    }

    if (setUp)
    {
        // With m_Buffer 0, as when client-only data never got a buffer, GL takes the stored
        // pointers as addresses; otherwise they are offsets into the buffer.
        gles.BindBuffer(gl::ARRAY_BUFFER, m_Buffer);
        SetupVertexArrays(device, channels, m_Layout, missingChannels);
    }

    device.BeforeDrawCall();
    const uint64_t start = GfxTicksNow();
    gles.DrawElements(topology != 0 ? gl::TRIANGLE_STRIP : gl::TRIANGLES, GLsizei(indexCount), gl::UNSIGNED_SHORT,
                      indices);
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.AddDrawCall(int(triangles), 0, int(vertexCount), GfxTicksNow() - start);
    // A strip of n indices holds n - 2 triangles and a list n / 3, so 12 indices count as 10 or 4.
    stats.draw.batchedTriangles += topology != 0 ? int(indexCount) - 2 : int(indexCount) / 3;

    if (useVertexArray)
    {
        // DynamicGLESVBO::Draw sets up arrays without binding an object itself, so the default one
        // must be bound again here or a cached object would be changed.
        gles.BindVertexArrayOES(0);
        state.enabledArrays = savedArrays;
    }
}

// The client copy goes too, so nothing can be drawn until UpdateVertexData supplies the vertices
// again. Names and pointers are cleared, so a repeated call, such as the destructor's, frees
// nothing twice.
void GLESVBO::UnloadBuffers()
{
    if (m_Buffer != 0)
        GLES().DeleteBuffers(1, &m_Buffer);
    m_Buffer = 0;
    free(m_ClientCopy);
    m_ClientCopy = nullptr;
    m_ClientSize = 0;
    DeleteVertexArrays();
}

// Fills a new GL buffer from the client copy, which must still be held, so the mesh need not
// supply its vertices again. Cached vertex arrays refer to the former buffer and are dropped.
void GLESVBO::ReloadBuffers()
{
    if (m_StreamMode != kStreamModeClientOnly)
    {
        GLES().GenBuffers(1, &m_Buffer);
        UploadClientCopy();
    }
    DeleteVertexArrays();
}

// Gives callers channel addresses in the client copy. In client-only mode the stored pointers
// already are such addresses; otherwise they are offsets, to which the start of the copy is added.
void GLESVBO::ClientLayout(VertexStreamLayout& layout) const
{
    layout = m_Layout;
    if (m_StreamMode == kStreamModeClientOnly)
        return;
    // Channel 0 is stored at offset 0 and so looks absent; a nonzero stride shows that it is
    // there.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (layout.channels[channel] != nullptr || (channel == 0 && m_Stride != 0))
            layout.channels[channel] = m_ClientCopy + reinterpret_cast<uintptr_t>(m_Layout.channels[channel]);
}

// Hands out the client copy for writing, not GL memory. The buffer bound here must stay bound
// until UnmapVertexStream, whose BufferData call fills whatever is bound. Returns false when there
// is no client copy.
bool GLESVBO::MapVertexStream(VertexStreamLayout& layout)
{
    GLES().BindBuffer(gl::ARRAY_BUFFER, m_Buffer);
    ClientLayout(layout);
    m_IsMapped = true;
    return m_ClientCopy != nullptr;
}

void GLESVBO::UnmapVertexStream()
{
    m_IsMapped = false;
    // A read-only mapping bound no buffer and is not written back, so there is neither an upload
    // to make nor a binding to undo.
    if (m_ReadOnlyMapping)
    {
        m_ReadOnlyMapping = false;
        return;
    }
    const GLESFunctions& gles = GLES();
    if (m_Buffer != 0)
        gles.BufferData(gl::ARRAY_BUFFER, m_ClientSize, m_ClientCopy, gl::STATIC_DRAW);
    gles.BindBuffer(gl::ARRAY_BUFFER, 0);
}

bool GLESVBO::IsVertexBufferLost() const
{
    // Client-only mode works without a buffer, so a zero name counts as a loss only in the other
    // modes.
    return m_Buffer == 0 && m_StreamMode != kStreamModeClientOnly;
}

// Gives the same addresses as MapVertexStream, but the matching UnmapVertexStream skips the
// upload, so changes made through them would not reach the GL buffer.
bool GLESVBO::GetVertexStreamForRead(VertexStreamLayout& layout)
{
    m_IsMapped = true;
    m_ReadOnlyMapping = true;
    ClientLayout(layout);
    return m_ClientCopy != nullptr;
}

DynamicGLESVBO::DynamicGLESVBO(GfxDevice& device)
    : m_Device(device), m_Vertices(nullptr), m_VertexCapacity(0), m_Indices(nullptr), m_IndexCapacity(0)
{
    // If an allocation fails, its capacity is 0 and a later Lock tries again, because realloc on a
    // null pointer allocates a new block.
    m_Vertices = malloc(kInitialVertexCapacity);
    m_VertexCapacity = m_Vertices != nullptr ? size_t(kInitialVertexCapacity) : 0;
    m_Indices = malloc(kInitialIndexCapacity);
    m_IndexCapacity = m_Indices != nullptr ? size_t(kInitialIndexCapacity) : 0;
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    free(m_Vertices);
    free(m_Indices);
}

// The pointers handed out last until the next Lock, which may move the blocks. The counts are
// upper limits for the caller's writes, as Unlock takes the final ones.
bool DynamicGLESVBO::Lock(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, int primitiveType,
                          void** vertices, void** indices)
{
    m_IsLocked = true;
    m_LastPrimitiveType = primitiveType;
    m_LastChannelMask = channelMask;
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += uint32_t(kChannelSizes[channel]);
    m_LastStride = stride;

    // The quad index list covers vertices 0..65519; more quads would draw
    // indices past it.
    if (primitiveType == kDrawQuads && vertexCount > uint32_t(kQuadCount) * 4u)
    {
        ErrorString(StringPrintf("Cannot draw %u quad vertices at once through the dynamic vertex buffer: at "
                                 "most %u fit its quad index list.",
                                 vertexCount, unsigned(kQuadCount) * 4u));
        m_IsLocked = false;
        m_LastChannelMask = 0;
        return false;
    }

    // A count of 0 reserves room for eight vertices, which is 128 bytes at a stride of 16.
    const size_t vertexBytes = size_t(vertexCount != 0 ? vertexCount : 8) * stride;
    if (m_VertexCapacity < vertexBytes)
    {
        // The result is kept apart from m_Vertices because a failed realloc returns null while the
        // old block stays allocated and must still be freed.
        void* grown = realloc(m_Vertices, vertexBytes);
        if (grown == nullptr)
            return false;
        m_Vertices = grown;
        m_VertexCapacity = vertexBytes;
    }
    *vertices = m_Vertices;

    // Strips and quads are drawn without caller indices, so *indices is left unwritten for them
    // and must not be used.
    if (indexCount == 0 || primitiveType == kDrawTriangleStrip || primitiveType == kDrawQuads)
        return true;
    const size_t indexBytes = size_t(indexCount) * 2;
    if (m_IndexCapacity < indexBytes)
    {
        void* grown = realloc(m_Indices, indexBytes);
        if (grown == nullptr)
            return false;
        m_Indices = grown;
        m_IndexCapacity = indexBytes;
    }
    if (indices != nullptr)
        *indices = m_Indices;
    return true;
}

void DynamicGLESVBO::Unlock(uint32_t vertexCount, uint32_t indexCount)
{
    m_IsLocked = false;
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    const bool indexed = m_LastPrimitiveType == kDrawIndexedTriangles ||
                         m_LastPrimitiveType == kDrawIndexedTriangleStrip;
    // An empty draw clears the channel mask, which is what Draw tests before doing anything.
    if (vertexCount == 0 || (indexed && indexCount == 0))
    {
        m_LastChannelMask = 0;
        return;
    }
    m_Layout = VertexStreamLayout();
    uint32_t offset = 0;
    // Offsets are given out in ascending channel number, so the caller must have written each
    // vertex in that order.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((m_LastChannelMask & (1u << channel)) == 0)
            continue;
        m_Layout.channels[channel] = static_cast<uint8_t*>(m_Vertices) + offset;
        m_Layout.strides[channel] = int16_t(m_LastStride);
        offset += uint32_t(kChannelSizes[channel]);
    }
    m_Layout.vertexCount = int(vertexCount);
}

void DynamicGLESVBO::Draw(const ChannelAssigns& channels, uint32_t triangles)
{
    if (m_LastChannelMask == 0)
        return;
    const GLESFunctions& gles = GLES();
    // GLESVBO draws can leave a buffer bound, and the client addresses would then be read as
    // offsets into it.
    gles.BindBuffer(gl::ARRAY_BUFFER, 0);
    // Channels the assignments ask for but Lock was not given are passed on as missing.
    SetupVertexArrays(m_Device, channels, m_Layout, channels.GetSourceMap() & ~m_LastChannelMask);
    m_Device.BeforeDrawCall();
    const uint64_t start = GfxTicksNow();
    switch (m_LastPrimitiveType)
    {
        case kDrawIndexedTriangles:
            gles.DrawElements(gl::TRIANGLES, GLsizei(m_LastIndexCount), gl::UNSIGNED_SHORT, m_Indices);
            break;
        case kDrawTriangleStrip:
            gles.DrawArrays(gl::TRIANGLE_STRIP, 0, GLsizei(m_LastVertexCount));
            break;
        case kDrawQuads:
            // The index list is built at the first quad draw and kept, since it depends only on
            // kQuadCount.
            if (m_QuadIndices.empty())
            {
                m_QuadIndices.resize(size_t(kQuadCount) * 6);
                FillQuadIndices(m_QuadIndices.data(), kQuadCount);
            }
            // Four vertices make two triangles with six indices, so 8 vertices give 8 / 2 * 3 =
            // 12.
            gles.DrawElements(gl::TRIANGLES, GLsizei((m_LastVertexCount / 2) * 3), gl::UNSIGNED_SHORT,
                              m_QuadIndices.data());
            break;
        case kDrawIndexedTriangleStrip:
            gles.DrawElements(gl::TRIANGLE_STRIP, GLsizei(m_LastIndexCount), gl::UNSIGNED_SHORT, m_Indices);
            break;
        default:
            break;
    }
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    stats.AddDrawCall(int(triangles), 0, int(m_LastVertexCount), GfxTicksNow() - start);
    stats.draw.batchedTriangles += int(triangles);
    // The observer is called after the draw with the live vertex block, which a later Lock hands
    // out for rewriting, so it must copy anything it wants to keep.
    if (m_DrawObserver != nullptr)
        m_DrawObserver->OnDynamicDraw(m_Vertices, m_LastChannelMask, m_LastStride, m_LastVertexCount,
                                      m_LastPrimitiveType, triangles);
}
