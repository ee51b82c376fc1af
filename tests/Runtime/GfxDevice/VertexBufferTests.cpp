/*
 * Checks how vertex data travels from separate channels to GL draws. Channels are interleaved into
 * one block with a stride that depends on which are present, uploaded to a buffer, and bound at
 * draw time through an assignment of source channels to vertex components. Mesh buffers keep a
 * copy that can be read or mapped for writing; the dynamic buffer follows a lock, unlock, draw
 * sequence and shares one index list among quads. Most expectations rest on recorded GL calls and
 * frame counters, a few on pixels read back. Vertices must be uploaded before a draw does
 * anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
// Channel data for a few vertices, tightly packed per channel.
struct MeshChannels
{
    // Each float channel starts at its own hundred, so for a small mesh a value names its origin:
    // 103 is the fourth normal float, the x of the second vertex's normal. Colour bytes count up
    // from 0 and wrap after 255.
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint8_t> colors;
    std::vector<float> uv0;
    std::vector<float> uv1;
    std::vector<float> tangents;

    explicit MeshChannels(int vertices)
    {
        for (int i = 0; i < vertices * 3; ++i)
            positions.push_back(float(i));
        for (int i = 0; i < vertices * 3; ++i)
            normals.push_back(100.0f + float(i));
        for (int i = 0; i < vertices * 4; ++i)
            colors.push_back(uint8_t(i));
        for (int i = 0; i < vertices * 2; ++i)
            uv0.push_back(200.0f + float(i));
        for (int i = 0; i < vertices * 2; ++i)
            uv1.push_back(300.0f + float(i));
        for (int i = 0; i < vertices * 4; ++i)
            tangents.push_back(400.0f + float(i));
    }

    // Channels by letter: P N C U (first texture) V (second) T.
    VertexStreamLayout Layout(const char* channels, int vertexCount)
    {
        // The layout borrows pointers into this object's vectors, so the mesh must outlive it.
        // Channels whose letter is absent keep the layout's default, and indices are left for the
        // caller to set.
        VertexStreamLayout layout;
        for (const char* c = channels; *c != '\0'; ++c)
        {
            switch (*c)
            {
                case 'P': layout.channels[kShaderChannelVertex] = positions.data(); break;
                case 'N': layout.channels[kShaderChannelNormal] = normals.data(); break;
                case 'C': layout.channels[kShaderChannelColor] = colors.data(); break;
                case 'U': layout.channels[kShaderChannelTexCoord0] = uv0.data(); break;
                case 'V': layout.channels[kShaderChannelTexCoord1] = uv1.data(); break;
                case 'T': layout.channels[kShaderChannelTangent] = tangents.data(); break;
            }
        }
        layout.vertexCount = vertexCount;
        return layout;
    }
};

ChannelAssigns StandardChannels(uint32_t sourceMask)
{
    // The position in this list is the source channel, so the order must follow the kShaderChannel
    // constants.
    const int targets[kShaderChannelCount] = {kVertexCompVertex,    kVertexCompNormal,    kVertexCompColor,
                                              kVertexCompTexCoord0, kVertexCompTexCoord1, kVertexCompTexCoord2};
    ChannelAssigns channels;
    // Only channels in the mask are bound. A draw can thus leave out a channel that the buffer
    // itself holds.
    for (int source = 0; source < kShaderChannelCount; ++source)
        if (sourceMask & (1u << source))
            channels.Bind(source, targets[source]);
    return channels;
}

const uint32_t kPositionAndColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

class VertexBuffers : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        device = &CreateClipSpaceDevice();
    }
    // Borrowed from the device's creation in SetUp; the tests do not delete it.
    GfxDevice* device = nullptr;
};
} // namespace

TEST(VertexInterleaving, StridesOfChannelCombinations)
{
    struct Case
    {
        const char* channels;
        int stride;
    };
    // Sizes in bytes are P 12, N 12, C 4, U 8, V 8 and T 16, so PNT is 12 + 12 + 16 = 40 and all
    // six make 60. Stride 0 means the combination is not supported: N lacks a position, and PUVT
    // is refused although its parts would add up to 44.
    const Case cases[] = {{"P", 12},   {"PNT", 40},  {"PUV", 28},   {"PUVT", 0},   {"PNCUVT", 60},
                          {"PV", 20},  {"PCUV", 32}, {"PNCUT", 52}, {"N", 0},      {"PCT", 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channels);
        MeshChannels mesh(3);
        // Room for three vertices at the largest stride, 60. The 0xAB fill makes any write by a
        // refused combination visible.
        std::vector<uint8_t> out(3 * 60, 0xAB);
        EXPECT_EQ(c.stride, InterleaveVertexChannels(mesh.Layout(c.channels, 3), out.data()));
        if (c.stride == 0)
        {
            EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xAB), out) << "nothing written";
        }
    }

    // P N: the second vertex starts with its position, then its normal.
    MeshChannels mesh(2);
    // Two vertices of 24 bytes are 48 bytes, or 12 floats.
    float out[12] = {};
    ASSERT_EQ(24, InterleaveVertexChannels(mesh.Layout("PN", 2), out));
    // The second vertex starts at float 24 / 4 = 6 with position value 3; its normal follows three
    // floats later with 100 + 3.
    EXPECT_EQ(3.0f, out[6]);
    EXPECT_EQ(103.0f, out[9]);
}

TEST_F(VertexBuffers, UploadsDropTangentsAndCountTheBytes)
{
    MeshChannels mesh(4);
    std::unique_ptr<VBO> vbo(device->CreateVBO());
    GLESRecorder calls(&GLES());
    calls.Install();
    vbo->UpdateVertexData(mesh.Layout("PNT", 4));
    GLESVBO& gles = static_cast<GLESVBO&>(*vbo);
    // With the tangent the stride would be 40. Without it, 12 + 12 = 24 bytes for each of 4
    // vertices gives the 96 bytes expected below.
    EXPECT_EQ(24, gles.GetStride());
    EXPECT_EQ(96, vbo->GetVertexDataSize());
    ASSERT_EQ(1u, calls.Count("glBufferData"));
    EXPECT_EQ(96.0, calls.CallsNamed("glBufferData")[0].args[1]);
    EXPECT_EQ(1, device->GetFrameStats().changesIssued[kGfxChangeVBOUpload]);
    EXPECT_EQ(96, device->GetFrameStats().changesIssued[kGfxChangeVBOUploadBytes]);

    VertexStreamLayout layout;
    calls.Clear();
    ASSERT_TRUE(vbo->GetVertexStreamForRead(layout));
    // The returned channels point into the interleaved copy, where a vertex takes 6 floats, so
    // index 6 is the second vertex's x, which is 3.
    EXPECT_EQ(3.0f, static_cast<float*>(layout.channels[kShaderChannelVertex])[6]) << "second vertex position";
    vbo->UnmapVertexStream();
    EXPECT_EQ(0u, calls.Count("glBufferData")) << "reading does not upload";
    ASSERT_TRUE(vbo->MapVertexStream(layout));
    static_cast<float*>(layout.channels[kShaderChannelNormal])[0] = -1.0f;
    vbo->UnmapVertexStream();
    // The recorder was last cleared before the read, so this single upload belongs to the mapped
    // write alone.
    EXPECT_EQ(1u, calls.Count("glBufferData")) << "writing uploads the whole copy";
    EXPECT_FALSE(vbo->IsMapped());
}

TEST_F(VertexBuffers, EveryVBOIsListedWhileItLives)
{
    // Compared with a starting count, because other buffers may already be listed.
    const size_t before = GetVBOCount();
    VBO* a = device->CreateVBO();
    VBO* b = device->CreateVBO();
    EXPECT_EQ(before + 2, GetVBOCount());
    device->DeleteVBO(a);
    EXPECT_EQ(before + 1, GetVBOCount());
    device->DeleteVBO(b);
    // Deleting null is allowed and leaves the count alone.
    device->DeleteVBO(nullptr);
    EXPECT_EQ(before, GetVBOCount());
}

TEST_F(VertexBuffers, AMeshBufferDrawsItsTriangles)
{
    struct Vertex
    {
        float x, y, z;
        uint8_t rgba[4];
    };
    // Corners at -1 and 1, so the two triangles cover the centre of the target where the pixel is
    // read.
    std::vector<float> positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    std::vector<uint8_t> colors(16);
    for (int v = 0; v < 4; ++v)
    {
        colors[v * 4 + 0] = 0;
        colors[v * 4 + 1] = 255;
        colors[v * 4 + 2] = 0;
        colors[v * 4 + 3] = 255;
    }
    // Clockwise triangles face front; culling is off anyway.
    std::vector<uint16_t> indices = {0, 2, 1, 0, 3, 2};
    VertexStreamLayout layout;
    layout.channels[kShaderChannelVertex] = positions.data();
    layout.channels[kShaderChannelColor] = colors.data();
    layout.vertexCount = 4;
    layout.indices = indices.data();

    std::unique_ptr<VBO> vbo(device->CreateVBO());
    vbo->UpdateVertexData(layout);
    vbo->UpdateIndexData(layout);
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Six indices, two triangles and four vertices. The counters checked below repeat the triangle
    // and vertex numbers given here. The last argument is a mask of missing channels, empty for
    // this draw.
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadAt(0.5f, 0.5f), 0));
    EXPECT_EQ(1, device->GetFrameStats().draw.calls);
    EXPECT_EQ(2, device->GetFrameStats().draw.triangles);
    EXPECT_EQ(4, device->GetFrameStats().draw.vertices);

    // A missing colour channel keeps the colour array off: the current
    // colour draws instead.
    device->SetColor(ColorRGBAf(1, 0, 0, 1));
    // The assignments still bind colour; the mask in the last argument takes it out for this draw.
    // Red instead of the buffer's green proves that the array was not used.
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 6, 0, 2, 0, 4, 1u << kShaderChannelColor);
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(0.5f, 0.5f), 0));

    // Unloaded buffers draw nothing until the vertices come again.
    vbo->UnloadBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    GLESRecorder calls(&GLES());
    calls.Install();
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(0u, calls.Count("glDrawElements"));
    // Only the vertices are given again. The indices need no second UpdateIndexData for the next
    // draw to go through.
    vbo->UpdateVertexData(layout);
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 6, 0, 2, 0, 4, 0);
    EXPECT_EQ(1u, calls.Count("glDrawElements"));
}

TEST_F(VertexBuffers, DynamicBufferLocksAndDraws)
{
    DynamicGLESVBO& dynamic = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    GLESRecorder calls(&GLES());
    calls.Install();

    // Locking 0 vertices reserves room for 8.
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.Lock(kShaderChannelsAll, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_NE(nullptr, vertices);
    // 60 bytes is the stride with all channels, so eight vertices need at least 480 bytes even
    // though none were asked for.
    EXPECT_GE(dynamic.GetVertexCapacity(), size_t(8 * 60));
    dynamic.Unlock(0, 0);
    dynamic.Draw(StandardChannels(kPositionAndColor), 0);
    EXPECT_TRUE(calls.Calls().empty()) << "nothing written, nothing drawn";

    // 100 quads: 600 indices through the shared quad list.
    ASSERT_TRUE(dynamic.Lock(kPositionAndColor, 400, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // Position and colour take 12 + 4 = 16 bytes a vertex. The contents do not matter here, only
    // the draw call does.
    memset(vertices, 0, 400 * 16);
    dynamic.Unlock(400, 0);
    dynamic.Draw(StandardChannels(kPositionAndColor), 200);
    const std::vector<GLESRecordedCall> draws = calls.CallsNamed("glDrawElements");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(double(gl::TRIANGLES), draws[0].args[0]);
    EXPECT_EQ(600.0, draws[0].args[1]);
    const uint16_t* quads = dynamic.GetQuadIndices();
    ASSERT_NE(nullptr, quads);
    // Quad k uses vertices 4k to 4k + 3 as two triangles, so quad 1 is 5, 6, 4 and 6, 7, 4. Quad
    // 99 is the last one drawn here. Quad 16379 ends at vertex 65519, which still fits 16 bits,
    // and shows that the list is longer than this draw needed.
    for (int k : {0, 1, 99, 16379})
    {
        const uint16_t expected[6] = {uint16_t(4 * k + 1), uint16_t(4 * k + 2), uint16_t(4 * k),
                                      uint16_t(4 * k + 2), uint16_t(4 * k + 3), uint16_t(4 * k)};
        EXPECT_EQ(0, memcmp(expected, quads + 6 * k, sizeof(expected))) << "quad " << k;
    }
    // The counters also cover the empty draw above, which added nothing.
    EXPECT_EQ(200, device->GetFrameStats().draw.triangles);
    EXPECT_EQ(400, device->GetFrameStats().draw.vertices);

    // An indexed lock unlocked without indices draws nothing.
    calls.Clear();
    ASSERT_TRUE(dynamic.Lock(kPositionAndColor, 3, 3, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    // The vertices are there, but an indexed draw with an index count of 0 has nothing to send.
    dynamic.Unlock(3, 0);
    dynamic.Draw(StandardChannels(kPositionAndColor), 1);
    EXPECT_TRUE(calls.Calls().empty()) << calls.Trace();
}

TEST_F(VertexBuffers, AQuadLockPastTheQuadListIsRefused)
{
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // 65520 vertices are 16380 quads, exactly the length of the shared list. The request below is
    // one quad more.
    ASSERT_TRUE(dynamic.Lock(1u << kShaderChannelVertex, 65520, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // The accepted lock is closed with nothing written, so it leaves no vertices that the later
    // draw could use.
    dynamic.Unlock(0, 0);

    LogCapture log;
    GLESRecorder calls(&GLES());
    calls.Install();
    EXPECT_FALSE(dynamic.Lock(1u << kShaderChannelVertex, 65524, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // The log capture starts after the accepted lock, so the one entry comes from the refusal.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("65524 quad vertices"));
    // A refused lock is not unlocked, and drawing after it must send nothing.
    dynamic.Draw(StandardChannels(1u << kShaderChannelVertex), 1);
    EXPECT_EQ(0u, calls.Count("glDrawElements"));
}

TEST_F(VertexBuffers, UnitsGenerateFromPositionsOrNormalsOnlyWhenTheStreamHasThem)
{
    MeshChannels mesh(3);
    std::vector<uint16_t> indices = {0, 1, 2};
    VertexStreamLayout layout = mesh.Layout("PNU", 3);
    layout.indices = indices.data();
    std::unique_ptr<VBO> vbo(device->CreateVBO());
    vbo->UpdateVertexData(layout);
    vbo->UpdateIndexData(layout);

    // Unit 1 generates its coordinates from normals, so a draw has to point that unit's texture
    // coordinates at the normal data.
    device->SetTexture(1, 0, kTexDim2D);
    device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    GLESRecorder calls(&GLES());
    calls.Install();
    const uint32_t withNormals = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    vbo->DrawVBO(StandardChannels(withNormals), 0, 3, 0, 1, 0, 3, 0);
    std::vector<GLESRecordedCall> pointers = calls.CallsNamed("glTexCoordPointer");
    // The stream also has a first texture channel, but the assignments leave it out, so the only
    // pointer set is the generated one. Argument 0 is the component count: 3 for a normal, where a
    // plain texture coordinate has 2.
    ASSERT_EQ(1u, pointers.size()) << calls.Trace();
    EXPECT_EQ(3.0, pointers[0].args[0]) << "the normal's three floats";

    calls.Clear();
    // The buffer still holds normals; what counts is that this draw does not assign them.
    vbo->DrawVBO(StandardChannels(1u << kShaderChannelVertex), 0, 3, 0, 1, 0, 3, 0);
    EXPECT_EQ(0u, calls.Count("glTexCoordPointer")) << "no normals in the assignments: no generated coordinates";
    device->DisableTextureUnit(1);
}

TEST(VertexArrayObjects, ASecondDrawWithTheSameChannelsSetsNothingUp)
{
    // Mesa's OpenGL ES 1.1 refuses vertex array objects, so this runs on the
    // recording table with the extension present.
    GLESRecorder calls;
    // The answers have to be in place before ReadCapabilities asks for them.
    calls.AnswerString(gl::EXTENSIONS, "GL_OES_vertex_array_object");
    calls.AnswerIntegers(gl::MAX_TEXTURE_UNITS, {2});
    calls.Install();
    GfxDevice::ReadCapabilities();
    GetGraphicsCaps().hasVertexArrayObjects = true;
    // Initialisation uses this function to make the device, so it is set first.
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return new GfxDevice(); });
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice& device = GetGfxDevice();

    MeshChannels mesh(3);
    std::vector<uint16_t> indices = {0, 1, 2};
    VertexStreamLayout layout = mesh.Layout("PC", 3);
    layout.indices = indices.data();
    std::unique_ptr<VBO> vbo(device.CreateVBO());
    vbo->UpdateVertexData(layout);
    vbo->UpdateIndexData(layout);

    // Drops the upload calls, so that the counts below are those of the first draw: one object
    // made and each array pointer set once.
    calls.Clear();
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 3, 0, 1, 0, 3, 0);
    EXPECT_EQ(1u, calls.Count("glGenVertexArraysOES"));
    EXPECT_EQ(1u, calls.Count("glVertexPointer"));
    EXPECT_EQ(1u, calls.Count("glColorPointer"));
    calls.Clear();
    vbo->DrawVBO(StandardChannels(kPositionAndColor), 0, 3, 0, 1, 0, 3, 0);
    // The array pointers and enables are kept in the vertex array object, so binding it replaces
    // all of them on the second draw.
    EXPECT_EQ(0u, calls.Count("glVertexPointer")) << calls.Trace();
    EXPECT_EQ(0u, calls.Count("glColorPointer"));
    EXPECT_EQ(0u, calls.Count("glEnableClientState"));
    EXPECT_EQ(1u, calls.Count("glDrawElements"));
    EXPECT_EQ(2u, calls.Count("glBindVertexArrayOES")) << "its object, then none";
    EXPECT_EQ(1u, static_cast<GLESVBO&>(*vbo).GetVertexArrayObjectCount());

    // New vertex data drops the objects.
    vbo->UpdateVertexData(layout);
    EXPECT_EQ(0u, static_cast<GLESVBO&>(*vbo).GetVertexArrayObjectCount());

    // The buffer would otherwise live until the end of the scope, past the release of the device
    // that made it. The steps after it put back the global state that this test changed, so that
    // later tests start afresh.
    vbo.reset();
    ReleaseGfxDevice();
    SetShellCreateGfxDeviceFunction(nullptr);
    ForgetGLExtensions();
    ResetGraphicsCaps();
}
