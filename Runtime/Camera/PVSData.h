#pragma once
// A level's baked occlusion data, decoded: for the view cell a camera stands
// in, which static renderers (targets) and which regions of space can be
// seen. Decoded once from the compact bit stream the level file carries;
// a stream that is damaged in any way is refused as a whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"

class PVSData
{
public:
    enum
    {
        kStreamVersion = 5,
        // Nodes of each of the three symbol trees of the matrix.
        kMaxSymbolTreeNodes = 512,
        // The visibility matrix may take at most this many bits (64 MiB).
        kMaxMatrixBits = 1u << 29,
    };

    // Axis 3 marks a leaf.
    struct TreeNode
    {
        uint32_t axisAndFirstChild;
        uint32_t secondChildOrValue;
        float split;

        int Axis() const { return int(axisAndFirstChild >> 30); }
        uint32_t FirstChild() const { return axisAndFirstChild & 0x3FFFFFFFu; }
        bool IsLeaf() const { return Axis() == 3; }
    };

    // Null, with the reason in error, when the stream is no valid version-5
    // stream or names an object at or beyond objectArraySize.
    static std::unique_ptr<PVSData> Decode(const uint8_t* data, size_t size, size_t objectArraySize,
                                           std::string& error);

    // -1 without a view tree or outside the bounds (bounds inclusive).
    int FindViewCell(const Vector3f& position) const;
    bool IsVisible(uint32_t target, uint32_t cell) const;
    // Cells outside 0 .. NC - 1 see every object.
    int CountVisibleObjects(int cell) const;
    void GetVisibleObjects(int cell, std::vector<int>& out) const;
    // True for cells outside the range, without view tree or target tree,
    // and for boxes that reach outside the bounds.
    bool IsTargetVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const;

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetCellCount() const { return uint32_t(m_CellRows.size()); }
    uint32_t GetTargetCount() const { return uint32_t(m_TargetColumns.size()); }
    uint32_t GetObjectCount() const { return uint32_t(m_Objects.size()); }
    const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector3f& GetBoundsMax() const { return m_BoundsMax; }
    bool GetMatrixBit(uint32_t column, uint32_t row) const;
    const std::vector<uint8_t>& GetMatrix() const { return m_Matrix; }

private:
    friend class PVSDecoder;
    bool TargetTreeTest(const Vector3f& center, const Vector3f& extents, int cell) const;

    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_UnusedCount = 0;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    std::vector<int32_t> m_CellRows;
    std::vector<int32_t> m_TargetColumns;
    std::vector<TreeNode> m_ViewTree;
    std::vector<TreeNode> m_TargetTree;
    std::vector<int32_t> m_Objects;
    // Row-major, bit y * W + x, bytes filled from their lowest bit.
    std::vector<uint8_t> m_Matrix;
};
