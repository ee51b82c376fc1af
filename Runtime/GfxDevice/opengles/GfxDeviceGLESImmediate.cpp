// Immediate-mode drawing (OpenGL ES 1.1 has no glBegin/glEnd): vertices are
// collected with the current colour and texture coordinates and drawn from
// client memory when the primitive ends or the batch grows large. Also the
// device's vertex-buffer operations.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
uint8_t ColorByte(float value)
{
    // Clamps before scaling, then truncates: 0.5 gives 127.5 and is stored as 127, while 2.0 gives
    // 255.
    return uint8_t(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
}
} // namespace

void GfxDevice::ImmediateBegin(int mode)
{
    m_State->immediateMode = mode;
    // Drops vertices that were never drawn. The current colour and texture coordinates live in
    // immediateVertex and carry over.
    m_State->immediateVertices.clear();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    GfxDeviceGLES& s = *m_State;
    const size_t held = s.immediateVertices.size();
    if (held > size_t(kImmediateBatchVertices))
    {
        // Splits only between whole primitives: triangles at a multiple of 3, other modes at a
        // multiple of 4, which suits quads and lines. The first count above 251 is 252, divisible
        // by both, so the 253rd vertex triggers the draw and a batch never exceeds 252.
        const bool complete = s.immediateMode == kPrimitiveTriangles ? held % 3 == 0 : held % 4 == 0;
        if (complete)
        {
            const int mode = s.immediateMode;
            ImmediateEnd();
            ImmediateBegin(mode);
        }
    }
    s.immediateVertex.position[0] = x;
    s.immediateVertex.position[1] = y;
    s.immediateVertex.position[2] = z;
    // Stores a copy of the whole current vertex, so later colour or texture coordinate changes
    // affect only the vertices that follow.
    s.immediateVertices.push_back(s.immediateVertex);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* color = m_State->immediateVertex.color;
    color[0] = ColorByte(r);
    color[1] = ColorByte(g);
    color[2] = ColorByte(b);
    color[3] = ColorByte(a);
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t)
{
    // As unsigned, a negative unit becomes a huge value, so one comparison rejects both ends.
    if (unsigned(unit) >= unsigned(kMaxTextureUnits))
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_State->immediateVertex.texCoords[unit][0] = s;
    m_State->immediateVertex.texCoords[unit][1] = t;
}

void GfxDevice::ImmediateTexCoordAll(float s, float t)
{
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
    {
        m_State->immediateVertex.texCoords[unit][0] = s;
        m_State->immediateVertex.texCoords[unit][1] = t;
    }
}

void GfxDevice::ImmediateEnd()
{
    GfxDeviceGLES& s = *m_State;
    // Returns before any GL call, so an empty batch leaves GL state and statistics untouched.
    if (s.immediateVertices.empty())
        return;
    const GLESFunctions& gles = GLES();
    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES));
    const uint8_t* base = reinterpret_cast<const uint8_t*>(s.immediateVertices.data());
    // With a buffer bound, GL would read the pointers below as offsets into it instead of client
    // memory addresses.
    gles.BindBuffer(gl::ARRAY_BUFFER, 0);
    gles.EnableClientState(gl::VERTEX_ARRAY);
    gles.VertexPointer(3, gl::FLOAT, stride, base + offsetof(ImmediateVertexGLES, position));
    gles.EnableClientState(gl::NORMAL_ARRAY);
    gles.NormalPointer(gl::FLOAT, stride, base + offsetof(ImmediateVertexGLES, normal));
    gles.EnableClientState(gl::COLOR_ARRAY);
    gles.ColorPointer(4, gl::UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES, color));
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        gles.ClientActiveTexture(gl::TEXTURE0 + GLenum(unit));
        gles.EnableClientState(gl::TEXTURE_COORD_ARRAY);
        // Each unit's pair takes 8 bytes, so unit 1 starts at byte 28 + 8 = 36 of the vertex.
        gles.TexCoordPointer(2, gl::FLOAT, stride,
                             base + offsetof(ImmediateVertexGLES, texCoords) + sizeof(float) * 2 * size_t(unit));
    }

    BeforeDrawCall();
    const int n = int(s.immediateVertices.size());
    // Taken after the array setup, so the recorded time covers the draw itself.
    const uint64_t start = GfxTicksNow();
    int triangles = 0;
    bool drawn = true;
    switch (s.immediateMode)
    {
        case kPrimitiveTriangles:
            gles.DrawArrays(gl::TRIANGLES, 0, n);
            triangles = n / 3;
            break;
        case kPrimitiveTriangleStripDeprecated:
            gles.DrawArrays(gl::TRIANGLE_STRIP, 0, n);
            // A strip of 5 vertices has 3 triangles; the clamp keeps 1 vertex from counting as -1.
            triangles = std::max(n - 2, 0);
            break;
        case kPrimitiveQuads:
            // Each quad becomes two triangles: 4 vertices give 6 indices. A full batch of 252
            // vertices is 63 quads, well within the 256 the index table holds.
            gles.DrawElements(gl::TRIANGLES, (n / 2) * 3, gl::UNSIGNED_SHORT, s.immediateQuadIndices);
            triangles = n / 2;
            break;
        case kPrimitiveLines:
            gles.DrawArrays(gl::LINES, 0, n);
            // Lines are counted in the triangle statistic, one for each pair of vertices.
            triangles = n / 2;
            break;
        default:
            drawn = false;
            break;
    }
    if (drawn)
        m_Stats.AddDrawCall(triangles, triangles, n, GfxTicksNow() - start);
    // The array pointers refer to immediateVertices, whose memory is reused by the next batch, so
    // the arrays are disabled here. The enables above also bypassed the enabledArrays mask, which
    // this brings back in step.
    ResetVertexClientState(s);
    s.immediateVertices.clear();
}

VBO* GfxDevice::CreateVBO()
{
    return new GLESVBO();
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Created on first use, then shared by later callers. The device state owns it, so callers
    // must not delete it.
    if (m_State->dynamicVBO == nullptr)
        m_State->dynamicVBO.reset(new DynamicGLESVBO(*this));
    return *m_State->dynamicVBO;
}
