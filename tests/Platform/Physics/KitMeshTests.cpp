// Cooking, kit meshes from streams and the convex and triangle-mesh shapes.
#include <cstring>
#include <functional>

#include "tests/Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

namespace {
// A byte stream over a vector, reads past the end giving zeros.
struct VectorStream : Stream {
    // Writes append at the end of this vector and reads start from the separate position, so a
    // stream can be cooked into and then read back without a rewind.
    std::vector<uint8_t> bytes;
    // Mutable because the read methods are const yet must advance it. Setting it to 0 reads the
    // same bytes again.
    mutable size_t read = 0;
    // Clears the output first, so a read that only partly fits gives all zeros and no partial
    // value. The position moves on even then, so once one read has run past the end, later ones
    // keep giving zeros until the position is reset.
    void take(void* out, uint32_t n) const {
        std::memset(out, 0, n);
        if (read + n <= bytes.size())
            std::memcpy(out, bytes.data() + read, n);
        read += n;
    }
    uint8_t readByte() const override { uint8_t v; take(&v, 1); return v; }
    uint16_t readWord() const override { uint16_t v; take(&v, 2); return v; }
    uint32_t readDword() const override { uint32_t v; take(&v, 4); return v; }
    float readFloat() const override { float v; take(&v, 4); return v; }
    double readDouble() const override { double v; take(&v, 8); return v; }
    void readBuffer(void* b, uint32_t n) const override { take(b, n); }
    // Appends the raw bytes in the machine's own order, which is also how take copies them back.
    // The typed store methods go through here.
    Stream& storeBuffer(const void* b, uint32_t n) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
        return *this;
    }
    Stream& storeByte(uint8_t b) override { return storeBuffer(&b, 1); }
    Stream& storeWord(uint16_t w) override { return storeBuffer(&w, 2); }
    Stream& storeDword(uint32_t d) override { return storeBuffer(&d, 4); }
    Stream& storeFloat(float f) override { return storeBuffer(&f, 4); }
    Stream& storeDouble(double f) override { return storeBuffer(&f, 8); }
};

// A 10 x 10 quad at y = 0 (two triangles), with an odd stray point.
const float kQuad[] = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
// Both triangles wind so that their normals point up: for (0, 2, 1), (p2 - p0) x (p1 - p0) = (10,
// 0, 10) x (10, 0, 0) = (0, 100, 0). They share the edge from point 0 to point 2.
const uint32_t kQuadTriangles[] = {0, 2, 1, 0, 3, 2};

// Stores the pointers and copies nothing, so both arrays must outlive the last use of the returned
// description.
SimpleTriangleMesh Desc(const float* points, uint32_t nPoints, const uint32_t* triangles, uint32_t nTriangles,
                        uint32_t flags = 0) {
    SimpleTriangleMesh d;
    d.numVertices = nPoints;
    d.numTriangles = nTriangles;
    d.points = points;
    d.triangles = triangles;
    d.flags = flags;
    return d;
}

ShapeDesc MeshShape(TriangleMesh* mesh) {
    ShapeDesc d;
    d.type = kShapeMesh;
    d.triangleMesh = mesh;
    return d;
}
}  // namespace

class KitMeshTest : public KitTest {
protected:
    // Cooks into a local stream and loads the mesh from that same stream. The cooking check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // callers that need the mesh check it for null.
    TriangleMesh* Quad(uint32_t flags = 0) {
        VectorStream s;
        EXPECT_TRUE(CookTriangleMesh(Desc(kQuad, 4, kQuadTriangles, 2, flags), s, &output));
        return sdk->createTriangleMesh(s);
    }
};

TEST_F(KitMeshTest, TriangleMeshRoundTripsPointsAndTrianglesAndFlipReversesWinding) {
    TriangleMesh* plain = Quad();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getNbPoints(), 4u);
    EXPECT_EQ(plain->getNbTriangles(), 2u);
    EXPECT_EQ(plain->triangles, std::vector<uint32_t>(kQuadTriangles, kQuadTriangles + 6));
    TriangleMesh* flipped = Quad(kCookFlipNormals);
    ASSERT_NE(flipped, nullptr);
    // The flip swaps the last two indices of each triangle: (0, 2, 1) becomes (0, 1, 2) and (0, 3,
    // 2) becomes (0, 2, 3).
    EXPECT_EQ(flipped->triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 2u);
}

TEST_F(KitMeshTest, ConvexMeshKeepsHullPoints) {
    // A cube's corners plus its centre: the hull has the eight corners only.
    std::vector<float> pts;
    // Bit a of i picks the sign on axis a: i = 5 is binary 101 and gives the corner (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a)
            pts.push_back((i >> a) & 1 ? 1.0f : -1.0f);
    pts.insert(pts.end(), {0, 0, 0});
    // This single triangle does not describe the cube, so the eight hull points expected below
    // have to be worked out from the points themselves.
    const uint32_t tri[] = {0, 1, 2};
    VectorStream s;
    ASSERT_TRUE(CookConvexMesh(Desc(pts.data(), 9, tri, 1, kCookComputeConvex), s, &output));
    ConvexMesh* mesh = sdk->createConvexMesh(s);
    ASSERT_NE(mesh, nullptr);
    // The mesh still counts the centre among its points; just the hull count leaves it out.
    EXPECT_EQ(mesh->getNbPoints(), 9u);
    EXPECT_EQ(mesh->getNbHullPoints(), 8u);
    // A convex body falls onto the ground and rests on its faces.
    Ground();
    ShapeDesc d;
    d.type = kShapeConvex;
    d.convexMesh = mesh;
    Actor* body = Dynamic(d, At(0, 3, 0));
    ASSERT_NE(body, nullptr);
    // The lower face starts at y = 2 and has to come to rest on the ground, which leaves the
    // centre one half-extent up, at y = 1.
    Step(150);
    EXPECT_NEAR(body->getGlobalPosition().y, 1.0f, 0.05f);
}

TEST_F(KitMeshTest, DamagedStreamsGiveNullWithAMessage) {
    VectorStream good;
    ASSERT_TRUE(CookTriangleMesh(Desc(kQuad, 4, kQuadTriangles, 2), good, &output));
    // The message is a fragment to look for in the logged line, so the rest of the wording may
    // change freely.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // Each row names the check that has to catch it: a changed byte 0, 4 or 19 must be reported as
    // magic, version or counts, not as a check word mismatch. The empty stream fails at the magic
    // because its reads give zeros.
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 7); }, "check word"},
        {"altered point", [](std::vector<uint8_t>& b) { b[30] ^= 0x40; }, "check word"},
        {"wrong magic", [](std::vector<uint8_t>& b) { b[0] ^= 1; }, "magic"},
        {"wrong version", [](std::vector<uint8_t>& b) { b[4] = 9; }, "version"},
        {"huge count", [](std::vector<uint8_t>& b) { b[19] = 0x7f; }, "counts"},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "magic"},
    };
    for (const Case& c : cases) {
        VectorStream s;
        s.bytes = good.bytes;
        c.damage(s.bytes);
        // Cleared for each case so that the count below covers this load alone: one refusal, one
        // line.
        output.lines.clear();
        EXPECT_EQ(sdk->createTriangleMesh(s), nullptr) << c.name;
        // An ASSERT, since the next line indexes the first entry.
        ASSERT_EQ(output.lines.size(), 1u) << c.name;
        EXPECT_NE(output.lines[0].text.find(c.message), std::string::npos) << c.name << ": " << output.lines[0].text;
    }
    // A triangle stream is not a convex one.
    good.read = 0;
    EXPECT_EQ(sdk->createConvexMesh(good), nullptr);
    // An index past the points is refused at cooking.
    const uint32_t bad[] = {0, 1, 4};
    // Four points allow indices 0 to 3, so index 4 is the first one out of range. The refusal must
    // come before anything is written, which the empty stream shows.
    VectorStream s;
    EXPECT_FALSE(CookTriangleMesh(Desc(kQuad, 4, bad, 1), s, &output));
    EXPECT_TRUE(s.bytes.empty());
}

TEST_F(KitMeshTest, RaysReportFaceAndBarycentricOnBothSides) {
    Actor* floor = Static(MeshShape(Quad()), At(0, 1, 0));
    ASSERT_NE(floor, nullptr);
    // The floor is at y = 1, so one ray travels 4 down onto the upper side and the other 6 up onto
    // the lower side. Both must give the same face and point.
    for (float fromY : {5.0f, -5.0f}) {
        RaycastHit hit;
        Shape* s = scene->raycastClosestShape({2, fromY, 3}, {0, fromY > 0 ? -1.0f : 1.0f, 0}, kAllShapes, hit, ~0u, 100);
        ASSERT_EQ(s, floor->getShapes()[0]) << fromY;
        EXPECT_NEAR(hit.worldImpact.y, 1.0f, 1e-4f);
        // (2, 3) lies in triangle 1 (0, 3, 2): point = (1-u-v) p0 + u p3 + v p2.
        EXPECT_EQ(hit.faceID, 1u);
        // The corners carry y = 1 from the actor's pose. For (2, 3) the weights are u = 0.1, v =
        // 0.7 and w = 0.2: x = -1 - 0.5 + 3.5 = 2 and z = -1 + 0.5 + 3.5 = 3. Swapping u and v
        // would give x = -4, so the order of the two is tested as well.
        Vec3 p0{-5, 1, -5}, p3{-5, 1, 5}, p2{5, 1, 5};
        float w = 1 - hit.u - hit.v;
        EXPECT_NEAR(w * p0.x + hit.u * p3.x + hit.v * p2.x, 2.0f, 1e-3f);
        EXPECT_NEAR(w * p0.z + hit.u * p3.z + hit.v * p2.z, 3.0f, 1e-3f);
    }
}

TEST_F(KitMeshTest, TriangleMeshesStayOffMovingBodiesAndMeshesLiveWhileShapesUseThem) {
    TriangleMesh* mesh = Quad();
    output.lines.clear();
    EXPECT_EQ(Dynamic(MeshShape(mesh), At(0, 0, 0)), nullptr);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_NE(output.lines[0].text.find("static actor or a kinematic body"), std::string::npos);

    BodyDesc body;
    body.flags = kBodyKinematic;
    ActorDesc d;
    d.body = &body;
    d.shapes.push_back(MeshShape(mesh));
    Actor* kinematic = scene->createActor(d);
    ASSERT_NE(kinematic, nullptr);
    output.lines.clear();
    // Clearing the flag would turn this into a moving body with a triangle mesh, the combination
    // refused above. The call must leave the flag set and write one line.
    kinematic->clearBodyFlag(kBodyKinematic);
    EXPECT_TRUE(kinematic->readBodyFlag(kBodyKinematic));
    EXPECT_EQ(output.lines.size(), 1u);

    // Released while the shape holds it: gone when the actor goes.
    sdk->releaseTriangleMesh(*mesh);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 1u);
    output.lines.clear();
    // The reference is still valid here because the kinematic actor's shape keeps the mesh alive.
    // A second release must only write a message and not take away the shape's hold.
    sdk->releaseTriangleMesh(*mesh);
    EXPECT_EQ(output.lines.size(), 1u);
    scene->releaseActor(*kinematic);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);
}

// The box stands at (1, 1), right on the diagonal shared by the two triangles, so it has to rest
// across the seam without sinking in.
TEST_F(KitMeshTest, BoxRestsOnTriangleMeshFloor) {
    Static(MeshShape(Quad()), At(0, 0, 0));
    Actor* box = Dynamic(Box(0.5f, 0.5f, 0.5f), At(1, 2, 1));
    Step(100);
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.05f);
}

}  // namespace nivex::physkit::test
