#pragma once
// Writes a level's occlusion data in the scene's bit-stream form from its
// plain parts: the visibility matrix, the rows of the view cells and the
// columns of the targets, the object indices, the bounds and the two trees.
// Used to build test levels and the fuzz corpus.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

struct PVSTreeNodeSource
{
    // Axis 0-2 for an interior node, 3 for a leaf.
    int axis = 3;
    uint32_t firstChild = 0;
    // The second child of an interior node, or the leaf's value.
    uint32_t secondOrValue = 0;
    float split = 0.0f;

    static PVSTreeNodeSource Leaf(uint32_t value) { return {3, 0, value, 0.0f}; }
    static PVSTreeNodeSource Split(int axis, float split, uint32_t first, uint32_t second)
    {
        return {axis, first, second, split};
    }
};

struct PVSSource
{
    uint32_t width = 0;
    uint32_t height = 0;
    // W x H bits, row-major: cell (x, y) at y * W + x.
    std::vector<bool> matrix;
    std::vector<int32_t> cellRows;       // -1: none
    std::vector<int32_t> targetColumns;  // -1: none
    std::vector<uint32_t> objects;
    Vector3f boundsMin, boundsMax;
    std::vector<PVSTreeNodeSource> viewTree;
    std::vector<PVSTreeNodeSource> targetTree;
    uint16_t version = 5;
    // Which of the three symbol trees (blocks of 2, of 4, of 8 or more) the
    // stream carries.
    bool symbolTreePresent[3] = {true, true, true};
    // Leaves of each symbol tree: every symbol of its block size by default.
    int symbolTreeLeaves[3] = {16, 81, 81};

    void Set(uint32_t x, uint32_t y)
    {
        if (matrix.size() != size_t(width) * height)
            matrix.assign(size_t(width) * height, false);
        matrix[size_t(y) * width + x] = true;
    }
};

std::vector<uint8_t> WritePVSStream(const PVSSource& source);
