/*
 * Turns a bit stream into a matrix of visibility bits, two spatial trees and the tables that link
 * them, then answers visibility queries from these. PVSDecoder writes straight into a new PVSData,
 * which is dropped if a check fails. A camera position goes through the view tree to a cell
 * number, the cell to a matrix row, a target to a column, and the bit where they meet is the
 * answer. The query walks have no guards of their own against bad links or loops, so they depend
 * on the decoder's tree checks.
 */
#include "Runtime/Camera/PVSData.h"

#include <cstring>

#include "Runtime/Utilities/Word.h"

namespace
{
// Bit k of the stream is bit (k mod 8) of byte k / 8; an n-bit value takes
// the first bit read as its bit 0. Reading past the end fails the reader
// and gives zeros.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size) : m_Data(data), m_Bits(uint64_t(size) * 8), m_Position(0) {}

    uint32_t Read(int count)
    {
        if (uint64_t(count) > BitsLeft())
        {
            // Moving to the end makes later reads of one or more bits fail too, so callers can
            // read several fields and test Failed once. A read of 0 bits still succeeds and gives
            // 0.
            m_Position = m_Bits;
            m_Failed = true;
            return 0;
        }
        uint32_t value = 0;
        // For the byte 0xB4, Read(3) gives 4 and a following Read(5) gives 22.
        for (int i = 0; i < count; ++i, ++m_Position)
            value |= uint32_t((m_Data[m_Position >> 3] >> (m_Position & 7)) & 1u) << i;
        return value;
    }
    bool ReadBit() { return Read(1) != 0; }
    float ReadFloat()
    {
        uint32_t bits = Read(32);
        float value;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    uint64_t BitsLeft() const { return m_Bits - m_Position; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    uint64_t m_Bits;
    uint64_t m_Position;
    bool m_Failed = false;
};

// Children are indices into the tree's vector rather than pointers, because the vector grows while
// the tree is being read.
struct SymbolNode
{
    int first;   // -1 for a leaf
    int second;
    int symbol;
};
} // namespace

// Reads a stream into a PVSData, refusing it at the first inconsistency.
class PVSDecoder
{
public:
    PVSDecoder(const uint8_t* data, size_t size, PVSData& out) : m_Reader(data, size), m_Out(out) {}

    bool Decode(size_t objectArraySize);
    std::string error;

private:
    // Keeps the first reason given and returns false, so that callers can write "return Fail(...)"
    // or "ok || Fail(...)".
    bool Fail(const char* reason)
    {
        if (error.empty())
            error = reason;
        return false;
    }
    bool ReadOptionalValues(uint32_t count, uint32_t limit, std::vector<int32_t>& out, const char* what);
    bool ReadSymbolTree(std::vector<SymbolNode>& tree);
    int ReadSymbolNode(std::vector<SymbolNode>& tree, int depth);
    bool ReadSymbol(const std::vector<SymbolNode>& tree, int& symbol);
    bool DecodeBlock(uint64_t x, uint64_t y, uint64_t size);
    void FillCells(uint64_t x, uint64_t y, uint64_t size);
    void SetCell(uint64_t x, uint64_t y);
    bool ReadTree(uint32_t count, std::vector<PVSData::TreeNode>& tree);
    bool CheckTree(const std::vector<PVSData::TreeNode>& tree, bool zeroMeansNone);

    BitReader m_Reader;
    PVSData& m_Out;
    std::vector<SymbolNode> m_SymbolTrees[3];
    bool m_HasSymbolTree[3] = {false, false, false};
};

// Reads a 5-bit width, then for each entry a presence bit and, if that is set, a value of that
// width. With width 3, a set bit and then a 5 store 5, while a clear bit stores -1. Values must be
// below limit.
bool PVSDecoder::ReadOptionalValues(uint32_t count, uint32_t limit, std::vector<int32_t>& out, const char* what)
{
    const int width = int(m_Reader.Read(5));
    // Every entry takes at least its presence bit.
    if (count > m_Reader.BitsLeft())
        return Fail(what);
    // IsVisible takes -1 to mean no row or column, hence not visible. The size check has to come
    // before this allocation, since count is straight from the stream.
    out.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!m_Reader.ReadBit())
            continue;
        const uint32_t value = m_Reader.Read(width);
        if (value >= limit)
            return Fail(what);
        // The width is at most 31 bits, so the value fits a signed integer and can't be mistaken
        // for -1.
        out[i] = int32_t(value);
    }
    // After the stream runs out, presence bits read as 0 and the loop finishes quietly, so the
    // failure is picked up here.
    return !m_Reader.Failed() || Fail("the stream ends early");
}

// Reads a subtree in preorder: a set bit announces an inner node followed by its first and second
// subtrees, a clear bit a leaf with an 8-bit symbol. Returns the node's index, or -1 on failure.
// The root takes index 0.
int PVSDecoder::ReadSymbolNode(std::vector<SymbolNode>& tree, int depth)
{
    if (tree.size() >= size_t(PVSData::kMaxSymbolTreeNodes) || depth > PVSData::kMaxSymbolTreeNodes ||
        m_Reader.Failed())
        return -1;
    const int index = int(tree.size());
    tree.push_back({-1, -1, 0});
    if (m_Reader.ReadBit())
    {
        const int first = ReadSymbolNode(tree, depth + 1);
        if (first < 0)
            return -1;
        const int second = ReadSymbolNode(tree, depth + 1);
        if (second < 0)
            return -1;
        // The links are written through the index after both recursions, because push_back in them
        // may have moved the vector's storage.
        tree[size_t(index)].first = first;
        tree[size_t(index)].second = second;
    }
    else
        tree[size_t(index)].symbol = int(m_Reader.Read(8));
    return m_Reader.Failed() ? -1 : index;
}

bool PVSDecoder::ReadSymbolTree(std::vector<SymbolNode>& tree)
{
    tree.clear();
    if (ReadSymbolNode(tree, 0) < 0)
        return Fail(m_Reader.Failed() ? "the stream ends early" : "a symbol tree has more than 512 nodes");
    return true;
}

// Walks from the root to a leaf, a set bit choosing the first child and a clear bit the second.
// The tree must not be empty. A tree that is a single leaf takes no bits. After the stream ends,
// the walk keeps to second children until it meets a leaf, and then fails.
bool PVSDecoder::ReadSymbol(const std::vector<SymbolNode>& tree, int& symbol)
{
    // Each step goes down one level of a tree of at most 512 nodes.
    const SymbolNode* node = &tree[0];
    while (node->first >= 0)
        node = &tree[size_t(m_Reader.ReadBit() ? node->first : node->second)];
    symbol = node->symbol;
    return !m_Reader.Failed() || Fail("the stream ends early");
}

void PVSDecoder::SetCell(uint64_t x, uint64_t y)
{
    // The root block is a square with a power of two as its side, so blocks can stick out of the
    // matrix; cells out there are dropped.
    if (x >= m_Out.m_Width || y >= m_Out.m_Height)
        return;
    const uint64_t bit = y * m_Out.m_Width + x;
    m_Out.m_Matrix[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
}

void PVSDecoder::FillCells(uint64_t x, uint64_t y, uint64_t size)
{
    // Clips the square to the matrix. A square that starts outside gives an empty range.
    const uint64_t endX = std::min<uint64_t>(x + size, m_Out.m_Width);
    const uint64_t endY = std::min<uint64_t>(y + size, m_Out.m_Height);
    for (uint64_t row = y; row < endY; ++row)
    {
        uint64_t bit = row * m_Out.m_Width + x;
        const uint64_t end = row * m_Out.m_Width + endX;
        // Rows aren't padded to bytes, so a run can start and end inside one. In a matrix 20 wide,
        // 16 cells of row 1 are bits 20 to 35: 20 to 23 go singly, 24 to 31 as one byte, 32 to 35
        // singly.
        for (; bit < end && (bit & 7) != 0; ++bit)
            m_Out.m_Matrix[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
        for (; bit + 8 <= end; bit += 8)
            m_Out.m_Matrix[size_t(bit >> 3)] = 0xFF;
        for (; bit < end; ++bit)
            m_Out.m_Matrix[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
    }
}

bool PVSDecoder::DecodeBlock(uint64_t x, uint64_t y, uint64_t size)
{
    // A block wholly outside has no symbol in the stream. Reading one here would put the reader
    // out of step for the blocks that follow.
    if (x >= m_Out.m_Width || y >= m_Out.m_Height)
        return true;
    // Blocks of side 2, blocks of side 4 and all larger ones have a symbol tree each.
    const int treeIndex = size == 2 ? 0 : (size == 4 ? 1 : 2);
    if (!m_HasSymbolTree[treeIndex])
        return Fail("the matrix needs a symbol tree the stream left out");
    int symbol = 0;
    if (!ReadSymbol(m_SymbolTrees[treeIndex], symbol))
        return false;
    if (size == 2)
    {
        // At this size the symbol's low four bits are the cells themselves: 9 sets (x, y) and (x +
        // 1, y + 1).
        if (symbol & 1) SetCell(x, y);
        if (symbol & 2) SetCell(x + 1, y);
        if (symbol & 4) SetCell(x, y + 1);
        if (symbol & 8) SetCell(x + 1, y + 1);
        return true;
    }
    const uint64_t half = size / 2;
    // The symbol is a base-3 number with quadrant 3 in its lowest digit: 0 leaves a quadrant
    // clear, 1 fills it, 2 decodes it as a block of its own. Symbol 5 decodes quadrant 3, fills
    // quadrant 2 and leaves 1 and 0 clear. The order matters, since nested blocks take their
    // symbols from the stream as they are met.
    for (int quadrant = 3; quadrant >= 0; --quadrant)
    {
        const int code = symbol % 3;
        symbol /= 3;
        const uint64_t qx = x + ((quadrant & 1) ? half : 0);
        const uint64_t qy = y + ((quadrant & 2) ? half : 0);
        if (code == 1)
            FillCells(qx, qy, half);
        else if (code == 2 && !DecodeBlock(qx, qy, half))
            return false;
    }
    return true;
}

bool PVSDecoder::ReadTree(uint32_t count, std::vector<PVSData::TreeNode>& tree)
{
    // A node takes at least 33 bits.
    if (uint64_t(count) * 33 > m_Reader.BitsLeft())
        return Fail("a node count exceeds the stream");
    tree.resize(count);
    for (PVSData::TreeNode& node : tree)
    {
        if (m_Reader.ReadBit())
        {
            // Axis 3 in the top two bits, which IsLeaf tests for, and a first child of 0.
            node.axisAndFirstChild = 0xC0000000u;
            node.secondChildOrValue = m_Reader.Read(32);
            node.split = 0.0f;
        }
        else
        {
            // The child index gives up its top two bits to make room for the axis.
            const uint32_t first = m_Reader.Read(32) & 0x3FFFFFFFu;
            node.secondChildOrValue = m_Reader.Read(32);
            const uint32_t axis = m_Reader.Read(2);
            node.axisAndFirstChild = (axis << 30) | first;
            node.split = m_Reader.ReadFloat();
        }
    }
    return !m_Reader.Failed() || Fail("the stream ends early");
}

bool PVSDecoder::CheckTree(const std::vector<PVSData::TreeNode>& tree, bool zeroMeansNone)
{
    if (tree.empty())
        return true;
    // Every node reachable from the root is reached once: walks and tests
    // then end within the tree's size.
    std::vector<uint8_t> seen(tree.size(), 0);
    std::vector<uint32_t> stack(1, 0);
    seen[0] = 1;
    while (!stack.empty())
    {
        const PVSData::TreeNode& node = tree[stack.back()];
        stack.pop_back();
        if (node.IsLeaf())
            continue;
        for (uint32_t child : {node.FirstChild(), node.secondChildOrValue})
        {
            // Index 0 is the root, which can't be a child, so the target tree uses it for a
            // missing child. The view tree has no such exception: there a 0 is refused below, as
            // the root is already marked seen, and inner nodes must have two children.
            if (child == 0 && zeroMeansNone)
                continue;
            if (child >= tree.size() || seen[child])
                return Fail("a tree node's child lies outside its tree or is reached twice");
            seen[child] = 1;
            stack.push_back(child);
        }
    }
    return true;
}

bool PVSDecoder::Decode(size_t objectArraySize)
{
    // The first 32 bits are skipped without being looked at.
    m_Reader.Read(32);
    const uint32_t version = m_Reader.Read(16);
    if (m_Reader.Failed())
        return Fail("the stream ends early");
    if (version != PVSData::kStreamVersion)
    {
        error = StringPrintf("version %u, expected %d", version, int(PVSData::kStreamVersion));
        return false;
    }
    // One width serves the next four numbers. It is at most 31, so the product of width and height
    // below fits 64 bits.
    const int width = int(m_Reader.Read(5));
    m_Out.m_Width = m_Reader.Read(width);
    m_Out.m_Height = m_Reader.Read(width);
    const uint32_t targetCount = m_Reader.Read(width);
    const uint32_t cellCount = m_Reader.Read(width);
    const uint32_t objectCount = m_Reader.Read(32);
    const uint32_t viewNodeCount = m_Reader.Read(32);
    m_Out.m_UnusedCount = m_Reader.Read(32);
    const uint32_t targetNodeCount = m_Reader.Read(32);
    if (m_Reader.Failed())
        return Fail("the stream ends early");

    const uint64_t matrixBits = uint64_t(m_Out.m_Width) * m_Out.m_Height;
    if (matrixBits > PVSData::kMaxMatrixBits)
        return Fail("the visibility matrix is too large");

    // The counts come with targets first, the tables with cells first. Rows are checked against
    // the height and columns against the width, so the entries stored always point into the
    // matrix.
    if (!ReadOptionalValues(cellCount, m_Out.m_Height, m_Out.m_CellRows, "a cell row lies outside the matrix"))
        return false;
    if (!ReadOptionalValues(targetCount, m_Out.m_Width, m_Out.m_TargetColumns,
                            "a target column lies outside the matrix"))
        return false;

    const int objectWidth = int(m_Reader.Read(6));
    if (objectWidth > 32)
        return Fail("object indices are wider than 32 bits");
    // Indices of width 0 take no bits, so the product would be 0 whatever the count. The second
    // test then limits the count, and with it the resize below.
    if (uint64_t(objectCount) * uint64_t(objectWidth) > m_Reader.BitsLeft() ||
        (objectWidth == 0 && objectCount > m_Reader.BitsLeft()))
        return Fail("the object count exceeds the stream");
    m_Out.m_Objects.resize(objectCount);
    for (int32_t& object : m_Out.m_Objects)
    {
        const uint32_t value = m_Reader.Read(objectWidth);
        if (value >= objectArraySize)
            return Fail("an object index lies outside the occlusion object array");
        object = int32_t(value);
    }

    // Rounds up to whole bytes: 20 by 3 cells are 60 bits, or 8 bytes. When this is 0, the stream
    // has neither symbol trees nor blocks, and the bounds follow directly.
    const uint64_t matrixBytes = (matrixBits + 7) / 8;
    if (matrixBytes != 0)
    {
        m_Out.m_Matrix.assign(size_t(matrixBytes), 0);
        for (int i = 0; i < 3; ++i)
        {
            m_HasSymbolTree[i] = m_Reader.ReadBit();
            if (m_HasSymbolTree[i] && !ReadSymbolTree(m_SymbolTrees[i]))
                return false;
        }
        // Finds the smallest power of two, from 2 up, that covers the longer side: 32 for a 20 by
        // 3 matrix.
        uint64_t blockSize = 2;
        const uint64_t side = std::max(m_Out.m_Width, m_Out.m_Height);
        while (blockSize < side)
            blockSize *= 2;
        if (!DecodeBlock(0, 0, blockSize))
            return false;
    }

    m_Out.m_BoundsMin.x = m_Reader.ReadFloat();
    m_Out.m_BoundsMin.y = m_Reader.ReadFloat();
    m_Out.m_BoundsMin.z = m_Reader.ReadFloat();
    m_Out.m_BoundsMax.x = m_Reader.ReadFloat();
    m_Out.m_BoundsMax.y = m_Reader.ReadFloat();
    m_Out.m_BoundsMax.z = m_Reader.ReadFloat();
    if (m_Reader.Failed())
        return Fail("the stream ends early");

    if (!ReadTree(viewNodeCount, m_Out.m_ViewTree))
        return false;
    // Without target nodes the tree stays empty, and IsTargetVisible answers true.
    if (targetNodeCount > 0 && !ReadTree(targetNodeCount, m_Out.m_TargetTree))
        return false;
    return CheckTree(m_Out.m_ViewTree, false) && CheckTree(m_Out.m_TargetTree, true);
}

std::unique_ptr<PVSData> PVSData::Decode(const uint8_t* data, size_t size, size_t objectArraySize, std::string& error)
{
    std::unique_ptr<PVSData> pvs(new PVSData());
    PVSDecoder decoder(data, size, *pvs);
    if (!decoder.Decode(objectArraySize))
    {
        error = decoder.error;
        return nullptr;
    }
    return pvs;
}

bool PVSData::GetMatrixBit(uint32_t column, uint32_t row) const
{
    if (column >= m_Width || row >= m_Height)
        return false;
    const uint64_t bit = uint64_t(row) * m_Width + column;
    return (m_Matrix[size_t(bit >> 3)] >> (bit & 7)) & 1u;
}

int PVSData::FindViewCell(const Vector3f& position) const
{
    if (m_ViewTree.empty())
        return -1;
    // Written as a negated test so that a NaN coordinate counts as outside.
    for (int axis = 0; axis < 3; ++axis)
        if (!(position[axis] >= m_BoundsMin[axis] && position[axis] <= m_BoundsMax[axis]))
            return -1;
    // The decoder made sure every walk ends at a leaf within the tree.
    const TreeNode* node = &m_ViewTree[0];
    while (!node->IsLeaf())
    {
        // The split is stored negated. With a split of -5, a coordinate of 5 goes to the first
        // child and 5.1 to the second.
        const uint32_t next = position[node->Axis()] + node->split <= 0.0f ? node->FirstChild()
                                                                            : node->secondChildOrValue;
        node = &m_ViewTree[next];
    }
    // The leaf's value is not compared with the cell count here; the queries that take a cell do
    // that themselves.
    return int(node->secondChildOrValue);
}

// An unknown target or cell, or one without a column or row, is not visible. Callers that want the
// opposite for an unknown cell test the cell first.
bool PVSData::IsVisible(uint32_t target, uint32_t cell) const
{
    if (target >= m_TargetColumns.size() || cell >= m_CellRows.size())
        return false;
    const int32_t column = m_TargetColumns[target];
    const int32_t row = m_CellRows[cell];
    if (column < 0 || row < 0)
        return false;
    return GetMatrixBit(uint32_t(column), uint32_t(row));
}

int PVSData::CountVisibleObjects(int cell) const
{
    if (cell < 0 || uint32_t(cell) >= m_CellRows.size())
        return int(m_Objects.size());
    int count = 0;
    // An object's position in m_Objects is also its target number, so i picks its column.
    for (uint32_t i = 0; i < m_Objects.size(); ++i)
        count += IsVisible(i, uint32_t(cell)) ? 1 : 0;
    return count;
}

// Adds to out without clearing it. What it adds are the stored indices into the occlusion object
// array, not positions in m_Objects.
void PVSData::GetVisibleObjects(int cell, std::vector<int>& out) const
{
    const bool all = cell < 0 || uint32_t(cell) >= m_CellRows.size();
    for (uint32_t i = 0; i < m_Objects.size(); ++i)
        if (all || IsVisible(i, uint32_t(cell)))
            out.push_back(m_Objects[i]);
}

bool PVSData::IsTargetVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const
{
    // Where the data can't decide, the answer is visible, so that nothing is hidden by mistake.
    if (cell < 0 || uint32_t(cell) >= m_CellRows.size() || m_ViewTree.empty() || m_TargetTree.empty())
        return true;
    for (int axis = 0; axis < 3; ++axis)
        if (boxMin[axis] < m_BoundsMin[axis] || boxMax[axis] > m_BoundsMax[axis])
            return true;
    return TargetTreeTest((boxMin + boxMax) * 0.5f, (boxMax - boxMin) * 0.5f, cell);
}

bool PVSData::TargetTreeTest(const Vector3f& center, const Vector3f& extents, int cell) const
{
    // Depth first, the first child before the second; the decoder made the
    // tree a tree, so the stack never holds more than its nodes.
    std::vector<uint32_t> stack(1, 0);
    while (!stack.empty())
    {
        const TreeNode& node = m_TargetTree[stack.back()];
        stack.pop_back();
        if (node.IsLeaf())
        {
            if (IsVisible(node.secondChildOrValue, uint32_t(cell)))
                return true;
            continue;
        }
        const float e = extents[node.Axis()];
        const float d = center[node.Axis()] + node.split;
        // d is the centre's signed distance from the split plane and e the box's half size, so a
        // box across the plane goes to both sides. With split -5, centre 4 and e 2, d is -1 and
        // both tests hold. The second child is pushed first so that the first is popped first.
        if (d > -e && node.secondChildOrValue != 0)
            stack.push_back(node.secondChildOrValue);
        if (e > d && node.FirstChild() != 0)
            stack.push_back(node.FirstChild());
    }
    return false;
}
