/*
 * Checks how a mesh's data reaches the graphics device: which channels are uploaded, when an
 * upload is skipped, and which draw call results. MeshVertexBufferTest runs the device on a
 * recording GL table, so its cases count glBufferData calls and read the arguments of
 * glDrawElements instead of looking at pixels. MeshDrawing uses a headless GL context and reads
 * pixels back. In both, a mesh needs vertices and indices before it has a buffer, and
 * GetUpdatedVBO or DrawSubMesh then uploads whatever is out of date.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Support/HeadlessGL.h"

namespace
{
// Channel masks carry one bit per shader channel number, so sets of channels are combined with |
// and compared as whole values.
const uint32_t kPosition = 1u << kShaderChannelVertex;
const uint32_t kNormal = 1u << kShaderChannelNormal;
const uint32_t kColor = 1u << kShaderChannelColor;
const uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
const uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
const uint32_t kTangent = 1u << kShaderChannelTangent;

// Position and colour fed to their standard inputs.
ChannelAssigns PositionAndColorInputs()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    return channels;
}

// A unit quad over the whole clip space: red, green, blue and white corners,
// two triangles (0, 1, 2) and (0, 2, 3).
void MakeQuad(Mesh& mesh)
{
    const Vector3f positions[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const ColorRGBAf colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // The ASSERT macros need a function returning void, and on failure they leave only this
    // helper, not the test that called it.
    ASSERT_TRUE(mesh.SetVertices(positions, 4));
    ASSERT_TRUE(mesh.SetColors(colors, 4));
    const int triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0, false));
}

// The device on the recording GL table: no context, every call logged.
class MeshVertexBufferTest : public MeshTest
{
protected:
    // The order matters: the recorder must know its answer for the texture unit count and be
    // installed before ReadCapabilities asks GL for it, and the factory must be set before
    // InitializeGfxDevice creates the device.
    void SetUp() override
    {
        MeshTest::SetUp();
        m_Calls.reset(new GLESRecorder());
        m_Calls->AnswerIntegers(gl::MAX_TEXTURE_UNITS, {2});
        m_Calls->Install();
        GfxDevice::ReadCapabilities();
        SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return new GfxDevice(); });
        ASSERT_TRUE(InitializeGfxDevice());
    }

    // Undoes SetUp from the outside in. The base class goes first, while there is still a device
    // for whatever it destroys, and the recorder goes last, so GL calls made during shutdown still
    // have a target.
    void TearDown() override
    {
        MeshTest::TearDown();
        ReleaseGfxDevice();
        SetShellCreateGfxDeviceFunction(nullptr);
        ForgetGLExtensions();
        ResetGraphicsCaps();
        m_Calls.reset();
    }

    // Vertex data goes up through glBufferData; index data stays in client memory.
    size_t VertexUploads() const { return m_Calls->Count("glBufferData"); }
    // Index data causes no GL call that could be counted, so the count is read from the buffer's
    // layout: 6 for the quad, 3 for a single triangle.
    static int UploadedIndexCount(VBO& vbo)
    {
        VertexStreamLayout layout;
        vbo.GetVertexLayout(layout);
        return layout.indexWord1;
    }

    Mesh* NewQuad()
    {
        Mesh* mesh = NewMesh();
        MakeQuad(*mesh);
        return mesh;
    }

    std::unique_ptr<GLESRecorder> m_Calls;
};
} // namespace

// Walks one buffer through a series of requests and counts uploads after each. An upload is due
// when a channel is asked for the first time, when vertex data changed, or when the buffer was
// lost; an index change refreshes the indices alone.
TEST_F(MeshVertexBufferTest, UploadsOnlyWhatChangedOrWasNotAskedForBefore)
{
    Mesh* mesh = NewQuad();
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(mesh->SetNormals(normals, 4));
    ASSERT_TRUE(mesh->SetUV(uv, 4));
    // Starts non-zero so that the 0 expected below must have been written by the call.
    uint32_t missing = 99;

    VBO* vbo = mesh->GetUpdatedVBO(kPosition | kNormal, missing);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(0u, missing);
    EXPECT_EQ(1u, VertexUploads());
    EXPECT_EQ(6, UploadedIndexCount(*vbo));
    EXPECT_EQ(vbo, mesh->GetUpdatedVBO(kPosition | kNormal, missing));
    EXPECT_EQ(1u, VertexUploads()) << "the same mask again uploads nothing";

    // This mask leaves normals out, yet the upload keeps them. Otherwise two materials asking in
    // turn for different channels would cause an upload on every draw.
    EXPECT_EQ(vbo, mesh->GetUpdatedVBO(kPosition | kUV0, missing));
    EXPECT_EQ(2u, VertexUploads()) << "a new channel uploads";
    EXPECT_EQ(kPosition | kNormal | kUV0, mesh->GetChannelsInVBO()) << "the buffer keeps the union";
    mesh->GetUpdatedVBO(kPosition | kNormal, missing);
    EXPECT_EQ(2u, VertexUploads()) << "normals are already in";

    const int one[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(one, 3, 0, false));
    mesh->GetUpdatedVBO(kPosition | kNormal, missing);
    EXPECT_EQ(2u, VertexUploads()) << "an index change uploads no vertex data";
    // The buffer object is the same one as before, so the pointer taken at the start still shows
    // the new count.
    EXPECT_EQ(3, UploadedIndexCount(*vbo)) << "but the indices";

    const Vector3f moved[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0.5f}};
    ASSERT_TRUE(mesh->SetVertices(moved, 4));
    mesh->GetUpdatedVBO(kPosition, missing);
    EXPECT_EQ(3u, VertexUploads()) << "new positions upload";

    // A buffer reported lost is refilled although nothing changed.
    vbo->UnloadBuffers();
    ASSERT_TRUE(vbo->IsVertexBufferLost());
    mesh->GetUpdatedVBO(kPosition, missing);
    EXPECT_EQ(4u, VertexUploads());
    EXPECT_FALSE(vbo->IsVertexBufferLost());
}

TEST_F(MeshVertexBufferTest, MissingChannelsAndTheirStandIns)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    const Vector2f uv[] = {{0.25f, 0.5f}, {1, 0}, {0, 1}};
    ASSERT_TRUE(mesh->SetUV(uv, 3));
    const int triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, false));
    EXPECT_EQ(kPosition | kUV0, mesh->GetAvailableChannels());

    RecordingMeshUser* user = NewUser(*mesh);
    uint32_t missing = 0;
    VBO* vbo = mesh->GetUpdatedVBO(kPosition | kColor | kUV1 | kTangent | kNormal, missing);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(kTangent | kNormal, missing) << "colour made white, the second set from the first";
    // The white colours are stored in the mesh itself, one per vertex, and not only in the buffer.
    ASSERT_EQ(3u, mesh->GetColors().size());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), mesh->GetColors()[1]);
    EXPECT_TRUE(user->received.empty()) << "the white colours are made quietly";

    // The second set's slot holds the first set's coordinates.
    VertexStreamLayout layout;
    ASSERT_TRUE(vbo->GetVertexStreamForRead(layout));
    ASSERT_NE(nullptr, layout.channels[kShaderChannelTexCoord1]);
    const float* second = static_cast<const float*>(layout.channels[kShaderChannelTexCoord1]);
    // Vertex 0 of the first uv set is (0.25, 0.5), so these two floats show where the second set
    // came from.
    EXPECT_EQ(0.25f, second[0]);
    EXPECT_EQ(0.5f, second[1]);
    // Ends the read access begun by GetVertexStreamForRead; the channel pointers must not be used
    // after it.
    vbo->UnmapVertexStream();

    // The mask is written afresh by each call, so tangents and normals from the earlier request do
    // not linger.
    mesh->GetUpdatedVBO(kPosition, missing);
    EXPECT_EQ(0u, missing) << "only the asked channels are reported";
    mesh->GetUpdatedVBO(kTangent, missing);
    EXPECT_EQ(kTangent, missing);
}

// Covers the ways in besides a plain request: a mesh without indices gets no buffer and no draw,
// Awake uploads by itself, and UploadToVBO fills a buffer the mesh does not own.
TEST_F(MeshVertexBufferTest, NoIndicesNoBufferAndAwakeningUploadsWhatTheMeshHas)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    // An arbitrary start value: without indices the call returns before it writes the mask.
    uint32_t missing = 7;
    EXPECT_EQ(nullptr, mesh->GetUpdatedVBO(kPosition, missing));
    EXPECT_EQ(7u, missing) << "untouched";
    EXPECT_FALSE(mesh->DrawSubMesh(PositionAndColorInputs(), kPosition, 0));
    EXPECT_EQ(0u, VertexUploads());
    EXPECT_EQ(0u, m_Calls->Count("glDrawElements"));

    Mesh* quad = NewQuad();
    const Vector3f normals[4] = {};
    ASSERT_TRUE(quad->SetNormals(normals, 4));
    // Awake fills the buffer without being given a mask, so it takes the channels the mesh has:
    // position, normal and colour.
    quad->Awake(kDidLoadThreaded);
    EXPECT_EQ(1u, VertexUploads());
    EXPECT_EQ(kPosition | kNormal | kColor, quad->GetChannelsInVBO());
    EXPECT_FALSE(quad->AreVerticesDirty() || quad->AreIndicesDirty());

    // A buffer of the caller's own takes the data whatever the mesh's state.
    GfxDevice& device = GetGfxDevice();
    VBO* own = device.CreateVBO();
    // The mesh has no uv, which is reported in the mask but does not make the upload fail.
    EXPECT_TRUE(quad->UploadToVBO(kPosition | kUV0, missing, *own));
    EXPECT_EQ(kUV0, missing);
    // The mesh was clean after Awake, so this second upload shows that a foreign buffer is filled
    // regardless of the dirty flags.
    EXPECT_EQ(2u, VertexUploads());
    EXPECT_EQ(6, UploadedIndexCount(*own));
    EXPECT_EQ(kPosition | kNormal | kColor, quad->GetChannelsInVBO()) << "the mesh's own state untouched";
    EXPECT_FALSE(mesh->UploadToVBO(kPosition, missing, *own)) << "no indices";
    // The mesh does not track this buffer, so the caller hands it back to the device that made it.
    device.DeleteVBO(own);
}

// An out-of-range sub-mesh number is brought to the last one, not refused. Here 5 and -1 both draw
// sub-mesh 1, so a negative number does not fall back to sub-mesh 0.
TEST_F(MeshVertexBufferTest, DrawsTheClampedSubMeshWithItsRange)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> eight = Line(8);
    ASSERT_TRUE(mesh->SetVertices(eight.data(), 8));
    mesh->SetSubMeshCount(2);
    const int list[] = {0, 1, 2};
    const int strip[] = {3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetTriangles(list, 3, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(strip, 5, 1, true));

    for (int asked : {1, 5, -1})
    {
        m_Calls->Clear();
        ASSERT_TRUE(mesh->DrawSubMesh(PositionAndColorInputs(), kPosition, asked)) << asked;
        const std::vector<GLESRecordedCall> draws = m_Calls->CallsNamed("glDrawElements");
        ASSERT_EQ(1u, draws.size()) << asked;
        // The recorder keeps arguments as doubles, hence the casts on the expected constants.
        EXPECT_EQ(double(gl::TRIANGLE_STRIP), draws[0].args[0]);
        EXPECT_EQ(5.0, draws[0].args[1]);
        EXPECT_EQ(double(gl::UNSIGNED_SHORT), draws[0].args[2]);
        // Indices stay in client memory, so the last argument is a real address and can be read
        // back. It must point at the sub-mesh's own first index, past the 3 indices of sub-mesh 0.
        const uint16_t* drawn = reinterpret_cast<const uint16_t*>(uintptr_t(draws[0].args[3]));
        EXPECT_EQ((std::vector<uint16_t>{3, 4, 5, 6, 7}), std::vector<uint16_t>(drawn, drawn + 5)) << asked;
        // The log is cleared in each round, so only the first round, with 1, can see the upload.
        EXPECT_EQ(asked == 1 ? 1u : 0u, VertexUploads()) << "one upload for all three draws";
    }
}

// The device is given 16-bit indices even when the mesh stores 32-bit ones. That works while the
// indices fit; beyond 65535 the mesh draws nothing and logs the reason.
TEST_F(MeshVertexBufferTest, ThirtyTwoBitIndicesDrawThroughASixteenBitCopyOrNotAtAll)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> eight = Line(8);
    ASSERT_TRUE(mesh->SetVertices(eight.data(), 8));
    ASSERT_TRUE(mesh->SetUse16BitIndices(false));
    mesh->SetSubMeshCount(2);
    const int a[] = {0, 1, 2};
    const int b[] = {7, 6, 5};
    ASSERT_TRUE(mesh->SetTriangles(a, 3, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(b, 3, 1, false));
    // Sub-mesh 1 starts at byte 12 in the 32-bit buffer (3 * 4) but at byte 6 in the 16-bit copy
    // (3 * 2). Reading 7, 6, 5 below shows that the offset was converted too.
    ASSERT_TRUE(mesh->DrawSubMesh(PositionAndColorInputs(), kPosition, 1));
    std::vector<GLESRecordedCall> draws = m_Calls->CallsNamed("glDrawElements");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(double(gl::UNSIGNED_SHORT), draws[0].args[2]);
    const uint16_t* drawn = reinterpret_cast<const uint16_t*>(uintptr_t(draws[0].args[3]));
    EXPECT_EQ((std::vector<uint16_t>{7, 6, 5}), std::vector<uint16_t>(drawn, drawn + 3));

    // Past 65535 vertices (only a file or a builder gets there): nothing is
    // drawn, and it is said once.
    Mesh* wide = NewMesh();
    ASSERT_TRUE(wide->SetUse16BitIndices(false));
    // Resizes the vertex array directly, because SetVertices refuses more than 65535.
    wide->GetVertices().resize(70000);
    // 69999 is the last valid index for 70000 vertices and does not fit in 16 bits.
    const uint32_t far[] = {0, 1, 69999};
    ASSERT_TRUE(wide->SetIndicesWithFlags(far, 3, 0, 0));
    m_Calls->Clear();
    LogCapture log;
    EXPECT_FALSE(wide->DrawSubMesh(PositionAndColorInputs(), kPosition, 0));
    EXPECT_FALSE(wide->DrawSubMesh(PositionAndColorInputs(), kPosition, 0));
    uint32_t missing;
    EXPECT_EQ(nullptr, wide->GetUpdatedVBO(kPosition, missing));
    EXPECT_EQ(0u, m_Calls->Count("glDrawElements"));
    EXPECT_EQ(0u, VertexUploads());
    // Two draws and one buffer request failed, but the reason is logged once for the three.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("indices above 65535"));

    EXPECT_FALSE(wide->SetUse16BitIndices(true)) << "they cannot be narrowed either";
    EXPECT_FALSE(wide->Uses16BitIndices());
    // 3 indices of 4 bytes: the refused conversion left the buffer as it was.
    EXPECT_EQ(12u, wide->GetIndexBuffer().size());
    EXPECT_EQ(2u, log.Entries().size());
}

namespace
{
// Draws on a headless GL context. View, world and projection are identity, so vertex positions are
// clip-space coordinates and the quad fills the target.
class MeshDrawing : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureMeshTestEngine();
        device = &CreateDevice();
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetWorldMatrix(Matrix4x4f::identity);
        device->SetProjectionMatrix(Matrix4x4f::identity);
    }
    void TearDown() override
    {
        // The mesh goes before the base class takes the device down, since its buffer belongs to
        // that device.
        if (mesh != nullptr)
            DeleteObject(mesh);
        HeadlessGLTest::TearDown();
    }
    GfxDevice* device = nullptr;
    // Held by the fixture and not by the test, so TearDown deletes it even when an ASSERT ends the
    // test early.
    Mesh* mesh = nullptr;
};
} // namespace

TEST_F(MeshDrawing, AQuadDrawsItsVertexColoursThroughItsBuffer)
{
    mesh = Object::Produce<Mesh>();
    MakeQuad(*mesh);
    // Black is none of the colours expected below, so an untouched pixel cannot pass as drawn.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ASSERT_TRUE(mesh->DrawSubMesh(PositionAndColorInputs(), kPosition | kColor, 0));

    // Corner pixels lie within a pixel of their vertex; the centre lies on
    // the shared edge (0, 2), halfway from red to blue.
    const int tolerance = 6;
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadPixel(0, 0), tolerance));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadPixel(kSize - 1, 0), tolerance));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadPixel(kSize - 1, kSize - 1), tolerance));
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadPixel(0, kSize - 1), tolerance));
    // Halfway from (255, 0, 0) to (0, 0, 255) is (128, 0, 128). Split along the other diagonal,
    // the centre would mix green and white instead, so this pixel also pins the order of the
    // triangles.
    EXPECT_TRUE(ColorNear(ColorRGBA32(128, 0, 128, 255), ReadPixel(kSize / 2, kSize / 2), tolerance));
    EXPECT_EQ(1, device->GetFrameStats().draw.calls);
    EXPECT_EQ(2, device->GetFrameStats().draw.triangles);
}
