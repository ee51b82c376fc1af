// The occlusion data: decoding the stream, its queries, culling through it,
// and the refusal of damaged streams.
#include "CameraFixture.h"

#include "Runtime/Serialize/TypeTree.h"
#include "tools/lib/PVSStreamWriter.h"

namespace
{
// objects is the size of the object array the stream's indices must stay below; the default of 64
// is above the object indices these tests store. The error text is dropped here, so a test that
// cares about it calls PVSData::Decode itself.
std::unique_ptr<PVSData> Decode(const std::vector<uint8_t>& bytes, size_t objects = 64)
{
    std::string error;
    return PVSData::Decode(bytes.data(), bytes.size(), objects, error);
}

// Lists the set cells row by row, x running fastest. Vectors compare in order, so an expected list
// has to be built by the same loop order.
std::vector<std::pair<int, int>> SetCells(const PVSData& pvs)
{
    std::vector<std::pair<int, int>> cells;
    for (uint32_t y = 0; y < pvs.GetHeight(); ++y)
        for (uint32_t x = 0; x < pvs.GetWidth(); ++x)
            if (pvs.GetMatrixBit(x, y))
                cells.push_back({int(x), int(y)});
    return cells;
}

// Two view cells split at x = 0 (cell 0 for x <= 0) and two targets split
// the same way; cell 0 sees target 0, cell 1 sees target 1.
PVSSource TwoCells()
{
    PVSSource s;
    s.width = 2;
    s.height = 2;
    s.Set(0, 0);
    s.Set(1, 1);
    // The tables map cell i to row i and target i to column i, so cell, target and matrix numbers
    // coincide and a damaged entry is easy to place.
    s.cellRows = {0, 1};
    s.targetColumns = {0, 1};
    s.objects = {0, 1};
    s.boundsMin = Vector3f(-10, -10, -30);
    s.boundsMax = Vector3f(10, 10, 30);
    // The last two arguments of Split are indices into this same array: node 0 leads to nodes 1
    // and 2, the leaves holding the values 0 and 1.
    s.viewTree = {PVSTreeNodeSource::Split(0, 0, 1, 2), PVSTreeNodeSource::Leaf(0), PVSTreeNodeSource::Leaf(1)};
    s.targetTree = s.viewTree;
    return s;
}
} // namespace

TEST(PVSDataTest, MatrixDecodesFromItsQuadtree)
{
    // 3 x 3: one block of size 4; the quadrant at (2, 2) is whole (code 1)
    // and sets only the cell inside the matrix.
    PVSSource corner;
    corner.width = corner.height = 3;
    corner.Set(2, 2);
    std::unique_ptr<PVSData> pvs = Decode(WritePVSStream(corner));
    ASSERT_NE(pvs, nullptr);
    EXPECT_EQ(SetCells(*pvs), (std::vector<std::pair<int, int>>{{2, 2}}));
    // Nine cells fit in two eight-bit elements only when the rows are packed back to back; padding
    // each row to a byte would take three.
    EXPECT_EQ(pvs->GetMatrix().size(), 2u);

    // Patterns of blocks down to size 2, over matrices not square nor a power of two.
    for (auto [w, h] : {std::pair{7u, 5u}, {16u, 16u}, {1u, 9u}, {33u, 2u}})
    {
        PVSSource s;
        s.width = w;
        s.height = h;
        std::vector<std::pair<int, int>> expected;
        // The first term scatters single cells: (0, 0) gives 0 and is set, (1, 0) gives 7 % 5 = 2
        // and is clear. The second fills a corner, 8 x 8 in the 16 x 16 matrix, so whole blocks
        // occur beside mixed ones.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if ((x * 7 + y * 3) % 5 < 2 || (x < w / 2 && y < h / 2))
                {
                    s.Set(x, y);
                    expected.push_back({int(x), int(y)});
                }
        pvs = Decode(WritePVSStream(s));
        ASSERT_NE(pvs, nullptr) << w << " x " << h;
        EXPECT_EQ(SetCells(*pvs), expected) << w << " x " << h;
    }
}

TEST(PVSDataTest, QueriesOfCellsTargetsAndObjects)
{
    PVSSource s = TwoCells();
    // Indices unlike their positions in the list: the queries must give back the stored 5 and 9,
    // not 0 and 1.
    s.objects = {5, 9};
    std::unique_ptr<PVSData> pvs = Decode(WritePVSStream(s));
    ASSERT_NE(pvs, nullptr);
    EXPECT_EQ(pvs->FindViewCell(Vector3f(-1, 0, 0)), 0);
    // A point exactly on the split plane belongs to the first child.
    EXPECT_EQ(pvs->FindViewCell(Vector3f(0, 0, 0)), 0);
    EXPECT_EQ(pvs->FindViewCell(Vector3f(1, 0, 0)), 1);
    EXPECT_EQ(pvs->FindViewCell(Vector3f(10, 10, 30)), 1) << "bounds are inclusive";
    // z = -31 is one below the lower bound of -30, and -1 stands for no cell.
    EXPECT_EQ(pvs->FindViewCell(Vector3f(0, 0, -31)), -1);

    std::vector<int> visible;
    // Without a view cell nothing can be ruled out, so both objects are returned.
    pvs->GetVisibleObjects(-1, visible);
    EXPECT_EQ(visible, (std::vector<int>{5, 9}));
    visible.clear();
    pvs->GetVisibleObjects(1, visible);
    EXPECT_EQ(visible, (std::vector<int>{9}));
    // Cell 7 does not exist, and the count falls back to both objects just as it does for -1.
    EXPECT_EQ(pvs->CountVisibleObjects(7), 2);
    // There are two cells and two targets, so 2 is out of range for either; this query answers
    // false where the object queries fall back to visible.
    EXPECT_FALSE(pvs->IsVisible(2, 0));

    // A split plane through the box tests both children, the first first.
    const Vector3f straddleMin(-0.5f, 0, 0), straddleMax(0.5f, 1, 1);
    // The box spans x from -0.5 to 0.5 and so reaches both targets; each cell finds the one it
    // sees.
    EXPECT_TRUE(pvs->IsTargetVisible(0, straddleMin, straddleMax));
    EXPECT_TRUE(pvs->IsTargetVisible(1, straddleMin, straddleMax));
    EXPECT_TRUE(pvs->IsTargetVisible(0, Vector3f(-5, 0, 0), Vector3f(-4, 1, 1)));
    EXPECT_FALSE(pvs->IsTargetVisible(1, Vector3f(-5, 0, 0), Vector3f(-4, 1, 1)));
    // The box lies wholly at x > 0, in target 1, which cell 0 does not see.
    EXPECT_FALSE(pvs->IsTargetVisible(0, Vector3f(4, 0, 0), Vector3f(5, 1, 1)));
    // Reaching outside the bounds: always visible.
    EXPECT_TRUE(pvs->IsTargetVisible(0, Vector3f(4, 0, 0), Vector3f(10.5f, 1, 1)));
}

TEST(PVSDataTest, DamagedStreamsAreRefused)
{
    const std::vector<uint8_t> good = WritePVSStream(TwoCells());
    // The unchanged stream has to decode, or the refusals below would prove nothing about the
    // single change each case makes.
    ASSERT_NE(Decode(good), nullptr);

    // One damage per case. The 257 leaves of the symbol tree case make a binary tree of 2 x 257 -
    // 1 = 513 nodes, just past the limit.
    struct Case
    {
        const char* what;
        std::function<void(PVSSource&)> change;
        // Size of the object array given to the decoder; with 1, the stored index 1 is the first
        // one out of range.
        size_t objects;
    } cases[] = {
        {"version 4", [](PVSSource& s) { s.version = 4; }, 64},
        {"cell row not below H", [](PVSSource& s) { s.cellRows[1] = 2; }, 64},
        {"target column not below W", [](PVSSource& s) { s.targetColumns[0] = 5; }, 64},
        {"object index not below the array", [](PVSSource&) {}, 1},
        {"view child outside the tree", [](PVSSource& s) { s.viewTree[0].secondOrValue = 3; }, 64},
        {"view child pointing back at the root", [](PVSSource& s) { s.viewTree[0].firstChild = 0; }, 64},
        {"target child reached twice",
         [](PVSSource& s) { s.targetTree[0] = PVSTreeNodeSource::Split(1, 0, 1, 1); }, 64},
        {"missing symbol tree", [](PVSSource& s) { s.symbolTreePresent[0] = false; }, 64},
        {"symbol tree above 512 nodes", [](PVSSource& s) { s.symbolTreeLeaves[0] = 257; }, 64},
        {"matrix too large",
         [](PVSSource& s) {
             // 2^20 x 2^20 is 2^40 bits, or 128 GiB, so the refusal has to come before memory of
             // that size is requested.
             s.width = 1u << 20;
             s.height = 1u << 20;
             s.matrix.clear();
         },
         64},
    };
    for (const Case& c : cases)
    {
        // A new source for each case keeps one damage from carrying over into the next.
        PVSSource s = TwoCells();
        c.change(s);
        std::string error;
        const std::vector<uint8_t> bytes = WritePVSStream(s);
        EXPECT_EQ(PVSData::Decode(bytes.data(), bytes.size(), c.objects, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // Every cut of a good stream, and every flipped bit, decodes or is
    // refused without reading outside it.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(Decode(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size))), nullptr) << size;
    // Bit 19, for example, is bit 3 of byte 2. A flip may leave a valid stream with other values,
    // so the outcome itself is not checked.
    for (size_t bit = 0; bit < good.size() * 8; ++bit)
    {
        std::vector<uint8_t> flipped = good;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        if (std::unique_ptr<PVSData> pvs = Decode(flipped))
        {
            // The results are ignored: the calls only walk the trees and tables of whatever was
            // accepted, where a bad index would be followed.
            pvs->FindViewCell(Vector3f(0, 0, 0));
            pvs->IsTargetVisible(0, Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        }
    }
}

TEST_F(CameraTest, SceneCullsStaticRenderersThroughTheOcclusionData)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(-5, 0, 5));
    MeshRenderer& b = MakeRenderer("B", Vector3f(5, 0, 5));
    MeshRenderer& dynamicLeft = MakeRenderer("DynamicLeft", Vector3f(-5, 2, 5));
    // The centre is inside the bounds, but a box more than 0.4 wide in x reaches past 10 and so
    // counts as visible from either cell.
    MeshRenderer& dynamicOutside = MakeRenderer("DynamicOutside", Vector3f(9.8f, 0, 5));
    Renderer::ProcessPendingSceneUpdates();
    // The list gives the objects by index: a is object 0, seen from cell 0, and b is object 1,
    // seen from cell 1. These two become static nodes while the other two renderers stay dynamic.
    m_Scene->SetPVSStream(WritePVSStream(TwoCells()), {PPtr<Renderer>(&a), PPtr<Renderer>(&b)});
    ASSERT_NE(m_Scene->GetPVSData(), nullptr);

    // x = -1 puts the eye in view cell 0.
    Camera& camera = MakeCamera("Eye", Vector3f(-1, 0, -20));
    camera.Cull();
    EXPECT_EQ(m_Scene->GetStaticNodeCount(), 2u);
    EXPECT_EQ(m_Scene->GetDynamicNodeCount(), 2u);
    const VisibleSlotList& seen = camera.GetVisibleList();
    EXPECT_TRUE(Contains(seen, a));
    EXPECT_FALSE(Contains(seen, b));
    // Dynamic renderers have no object entry; their boxes are looked up in the target tree, where
    // x = -5 falls in target 0.
    EXPECT_TRUE(Contains(seen, dynamicLeft));
    EXPECT_TRUE(Contains(seen, dynamicOutside));

    // x = 1 moves the eye to cell 1, which swaps the expected results for all but the renderer
    // outside the bounds.
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, -20));
    camera.Cull();
    EXPECT_FALSE(Contains(camera.GetVisibleList(), a));
    EXPECT_TRUE(Contains(camera.GetVisibleList(), b));
    EXPECT_FALSE(Contains(camera.GetVisibleList(), dynamicLeft));
    EXPECT_TRUE(Contains(camera.GetVisibleList(), dynamicOutside));

    // Outside the bounds: by bounds only.
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -40));
    // z = -40 is below the bound of -30, so there is no view cell and all four renderers pass.
    camera.Cull();
    EXPECT_EQ(camera.GetVisibleList().size(), 4u);

    // A renderer leaving the scene leaves its entry; damaged data is dropped.
    b.SetEnabled(false);
    EXPECT_EQ(m_Scene->GetStaticNodeCount(), 1u);
    LogCapture log;
    std::vector<uint8_t> damaged = WritePVSStream(TwoCells());
    // Half a stream is one of the cuts the decoder refuses.
    damaged.resize(damaged.size() / 2);
    m_Scene->SetPVSStream(damaged, {PPtr<Renderer>(&a)});
    EXPECT_EQ(m_Scene->GetPVSData(), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(m_Scene->GetStaticNodeCount(), 0u);
    // With the data dropped, a goes back to the dynamic nodes beside the two that were there; b is
    // disabled and not counted.
    EXPECT_EQ(m_Scene->GetDynamicNodeCount(), 3u);
}

TEST_F(CameraTest, OcclusionAreaKeepsItsVolumeFields)
{
    GameObject& go = MakeObject("Area", Vector3f(0, 0, 0));
    OcclusionArea& area = AddComponent<OcclusionArea>(go);
    area.Reset();
    EXPECT_EQ(area.GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(area.GetCenter(), Vector3f(0, 0, 0));
    area.SetSize(Vector3f(4, 5, 6));
    area.SetCenter(Vector3f(1, 2, 3));
    const std::vector<uint8_t> bytes = WriteObject(area);
    OcclusionArea& read = AddComponent<OcclusionArea>(MakeObject("Read", Vector3f(0, 0, 0)));
    ASSERT_TRUE(ReadAttached(read, bytes));
    EXPECT_EQ(read.GetSize(), Vector3f(4, 5, 6));
    EXPECT_EQ(read.GetCenter(), Vector3f(1, 2, 3));

    TypeTreeNode tree;
    GenerateTypeTree(area, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name);
    // Only the last five names are compared, so the fields stored ahead of them are not pinned
    // here.
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"m_Size", "m_Center", "m_IsViewVolume", "m_IsTargetVolume",
                                        "m_TargetResolution"}));
}
