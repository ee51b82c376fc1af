// Reads arbitrary bytes as a sequence of mesh edits, the way scripts drive a
// mesh: vertex arrays of any length, index arrays of any content with every
// flag, sub-mesh numbers and counts, channels of the right and the wrong
// length, weights, strips, normals, transformed copies, then an upload and
// a draw through the graphics device on the recording GL table (no context).
// After every step the mesh's invariants must hold: no refused or accepted
// call may leave indices past the vertices, sub-meshes past the index
// buffer or channels of another length.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "RecordingGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Turns the input into at most 256 edits of one mesh, with a second mesh as the target and source
// of transformed copies. One ByteReader is passed by reference through all steps, so each choice
// uses up bytes and shifts the meaning of those after it. It never fails: past the end it yields
// zeros, which lets a half-read edit finish. Both meshes are checked after every edit, and the
// first is also uploaded and drawn after every eighth step and once at the end.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    // The position stops at the size, so reading past the end is harmless and can be repeated.
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    // Small values most of the time, anything now and then.
    float Float()
    {
        // The two special values take one byte, the others two. The second byte is signed and
        // counts quarters, from -32 to 31.75: 0xFC is -4 and gives -1.
        const uint8_t kind = Byte();
        if (kind == 255)
            return std::nanf("");
        if (kind == 254)
            return INFINITY;
        return float(int8_t(Byte())) * 0.25f;
    }

private:
    // Borrowed from the caller, so the reader must not outlive the input buffer.
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
};

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "mesh invariant broken: %s\n", what);
        std::abort();
    }
}

// Walks the sub-meshes in order and adds up their bytes. With 2-byte indices and sub-meshes of 6
// and 3 indices, the second must start at byte 12 and the buffer must be 18 bytes long.
void CheckInvariants(const Mesh& mesh)
{
    const size_t vertexCount = mesh.GetVertices().size();
    const size_t width = size_t(mesh.GetIndexSize());
    Check(mesh.GetIndexBuffer().size() % width == 0, "index buffer of whole indices");
    size_t expectedFirst = 0;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        Check(subMesh.firstByte == expectedFirst, "contiguous sub-meshes");
        expectedFirst += subMesh.indexCount * width;
        // Checked before the indices are read, so a count that is too large is reported here
        // instead of being followed past the buffer.
        Check(expectedFirst <= mesh.GetIndexBuffer().size(), "sub-mesh inside the index buffer");
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            const uint32_t index = width == 2 ? static_cast<const uint16_t*>(mesh.GetSubMeshIndices(s))[i]
                                              : static_cast<const uint32_t*>(mesh.GetSubMeshIndices(s))[i];
            // With no vertices every index fails, so such a mesh may hold no indices at all.
            Check(index < vertexCount, "indices below the vertex count");
        }
    }
    Check(expectedFirst == mesh.GetIndexBuffer().size(), "index buffer holds exactly the sub-meshes");
    for (size_t size : {mesh.GetNormals().size(), mesh.GetTangents().size(), mesh.GetUV().size(),
                        mesh.GetUV1().size(), mesh.GetColors().size(), mesh.GetSkin().size()})
        Check(size == 0 || size == vertexCount, "channels empty or one per vertex");
}

// A count near the vertex count most of the time, so that channel setters
// succeed as often as they fail.
size_t ChannelCount(ByteReader& in, const Mesh& mesh)
{
    const uint8_t pick = in.Byte();
    if (pick < 200)
        return mesh.GetVertices().size();
    // Picks 200 to 255 ask for 0 to 55 elements, so 203 gives 3; this is a wrong length unless the
    // mesh happens to have that many vertices.
    return size_t(pick - 200);
}

// One byte modulo 16 selects the edit. Vertices and indices own two values each and so come up
// twice as often; the default is reached by 15 alone. Only the transformed copy writes to the
// second mesh.
void EditOnce(ByteReader& in, Mesh& mesh, Mesh& other)
{
    const size_t vertexCount = mesh.GetVertices().size();
    switch (in.Byte() % 16)
    {
    case 0:
    case 1:
    {
        // Counts up to 254 come straight from the byte; 255 switches to a word plus 0 or 1, which
        // reaches 65536, one more than 16 bits can hold.
        size_t count = in.Byte();
        if (count == 255)
            count = size_t(in.Word()) + (in.Byte() & 1);
        std::vector<Vector3f> vertices(count);
        for (size_t i = 0; i < count && !in.AtEnd(); ++i)
            vertices[i] = Vector3f(in.Float(), in.Float(), in.Float());
        mesh.SetVertices(vertices.data(), count);
        break;
    }
    case 2:
    case 3:
    {
        const int flags = in.Byte() & 7;
        // The remainder keeps the sign of the byte, giving -3 to 3, so negative sub-mesh numbers
        // are tried too.
        const int subMesh = int(int8_t(in.Byte()) % 4);
        const size_t count = in.Byte() % 64;
        // A zero byte, which is also what an exhausted input yields, passes a null source along
        // with the count.
        const bool nullSource = in.Byte() == 0;
        std::vector<uint16_t> narrow(count);
        std::vector<uint32_t> wide(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Mostly valid indices, sometimes one past the vertices or far off.
            const uint8_t pick = in.Byte();
            // The test avoids a modulo by zero; without vertices the pick itself is used, which is
            // then out of range.
            uint32_t index = vertexCount != 0 ? uint32_t(pick) % uint32_t(vertexCount) : pick;
            // With 10 vertices, picks 251 to 254 give 10 to 13, all just past the end.
            if (pick > 250)
                index = pick == 255 ? 0xFFFFFFFFu : uint32_t(vertexCount) + (pick - 251);
            // The narrow copy keeps the low 16 bits only, so 0xFFFFFFFF becomes 0xFFFF.
            narrow[i] = uint16_t(index);
            wide[i] = index;
        }
        // The array must match the flag, because the count is in indices: reading the narrow array
        // as 32-bit values would run past its end.
        const void* source = (flags & Mesh::kIndicesSource16Bit) != 0 ? static_cast<const void*>(narrow.data())
                                                                        : static_cast<const void*>(wide.data());
        mesh.SetIndicesWithFlags(nullSource ? nullptr : source, count, subMesh, flags);
        break;
    }
    // Gives -1 to 4, so a negative count and zero are both tried.
    case 4: mesh.SetSubMeshCount(int(in.Byte() % 6) - 1); break;
    case 5:
    {
        // Normals and tangents draw their lengths separately, so one may fit while the other does
        // not. All elements share one value, as the length is what varies here.
        const size_t count = ChannelCount(in, mesh);
        std::vector<Vector3f> normals(count, Vector3f(in.Float(), in.Float(), in.Float()));
        mesh.SetNormals(normals.data(), count);
        std::vector<Vector4f> tangents(ChannelCount(in, mesh), Vector4f(in.Float(), 0, 1, -1));
        mesh.SetTangents(tangents.data(), tangents.size());
        break;
    }
    case 6:
    {
        std::vector<Vector2f> uv(ChannelCount(in, mesh), Vector2f(in.Float(), in.Float()));
        if (in.Byte() & 1)
            mesh.SetUV(uv.data(), uv.size());
        else
            mesh.SetUV1(uv.data(), uv.size());
        // Blue 2 and alpha -1 lie outside the usual 0 to 1 range on purpose.
        std::vector<ColorRGBAf> colors(ChannelCount(in, mesh), ColorRGBAf(in.Float(), in.Float(), 2, -1));
        mesh.SetColors(colors.data(), colors.size());
        break;
    }
    case 7:
    {
        std::vector<BoneInfluence> skin(ChannelCount(in, mesh));
        for (BoneInfluence& influence : skin)
        {
            // The weights need not add up to 1 and may be negative, NaN or infinite; the bone
            // index runs from -128 to 127.
            influence.weight[0] = in.Float();
            influence.weight[1] = in.Float();
            influence.weight[2] = influence.weight[3] = 0.0f;
            influence.boneIndex[0] = int8_t(in.Byte());
            influence.boneIndex[1] = influence.boneIndex[2] = influence.boneIndex[3] = 0;
        }
        mesh.SetBoneWeights(skin.data(), skin.size());
        // Asks for 1, 2 or 4 influences per vertex. The result is dropped, since making the call
        // is the test.
        const void* influences = mesh.GetSkinInfluences(1 << (in.Byte() % 3));
        (void)influences;
        break;
    }
    case 8: mesh.Optimize(); break;
    case 9: mesh.RecalculateNormals(); break;
    case 10:
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // A scale may be zero, which makes the matrix singular, or negative or non-finite. Copying
        // back applies it a second time, so a scale of 2 ends as 4.
        for (int i = 0; i < 3; ++i)
            matrix.Get(i, i) = in.Float();
        matrix.Get(0, 3) = in.Float();
        other.CopyTransformed(mesh, matrix);
        if (in.Byte() & 1)
            mesh.CopyTransformed(other, matrix);
        break;
    }
    case 11: mesh.Clear(); break;
    case 12:
        if (in.Byte() & 1)
            mesh.RecalculateBounds();
        else
            mesh.SetBounds(AABB(Vector3f(in.Float(), 0, 0), Vector3f(1, 1, 1)));
        break;
    case 13: mesh.SetUse16BitIndices(in.Byte() & 1); break;
    case 14:
    {
        Mesh::TriangleList list;
        mesh.GetTriangles(list, int(int8_t(in.Byte()) % 4));
        mesh.GetTriangleStrip(list, int(int8_t(in.Byte()) % 4));
        uint32_t triangle[3];
        // Triangle numbers run from -2 to 253, which covers both sides of the valid range.
        mesh.GetTriangle(int(in.Byte()) - 2, triangle);
        break;
    }
    default: mesh.RebuildCollisionTriangles(); break;
    }
}

// Set once at initialisation, which has to come before the first upload.
GLESRecorder* s_Calls = nullptr;

void UploadAndDraw(ByteReader& in, Mesh& mesh)
{
    const uint32_t wanted = in.Byte() & 63;
    uint32_t missing = 0;
    mesh.GetUpdatedVBO(wanted, missing);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    // Bit 0 is always set for the draw, even if the upload was asked for without it, so the two
    // masks can differ. The sub-mesh number may be anything from -128 to 127.
    mesh.DrawSubMesh(channels, wanted | 1, int(int8_t(in.Byte())));
    // Drops the recorded calls so that they do not pile up over steps and inputs.
    s_Calls->Clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    s_Calls = InstallRecordingGfxDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mesh* mesh = Object::Produce<Mesh>();
    Mesh* other = Object::Produce<Mesh>();
    ByteReader in(data, size);
    // Each step uses at least the byte that selects its edit, so short inputs stop early and the
    // cap bounds long ones.
    for (int step = 0; step < 256 && !in.AtEnd(); ++step)
    {
        EditOnce(in, *mesh, *other);
        CheckInvariants(*mesh);
        CheckInvariants(*other);
        if ((step & 7) == 7)
            UploadAndDraw(in, *mesh);
    }
    // Gives inputs of fewer than eight steps a draw as well. If the bytes have run out, it uses
    // mask 0 and sub-mesh 0.
    UploadAndDraw(in, *mesh);
    DeleteObject(other);
    DeleteObject(mesh);
    return 0;
}
