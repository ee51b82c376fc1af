/*
 * Packs a PVSSource into one stream of bits, the lowest bit of each value first. One BitWriter
 * goes through all the helpers, and its position is the only state they share: values follow each
 * other without padding, so the order of the calls is the format. The matrix is written as a
 * quadtree whose block symbols are coded as paths through balanced trees, and those trees precede
 * it.
 */
#include "tools/lib/PVSStreamWriter.h"

#include <cstring>

namespace
{
// Collects bits into bytes from bit 0 upwards. Write(5, 3) followed by Write(1, 1) puts down 1, 0,
// 1, 1, which is the byte 13.
class BitWriter
{
public:
    void Write(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i, ++m_Bits)
        {
            if ((m_Bits & 7) == 0)
                m_Bytes.push_back(0);
            if ((value >> i) & 1u)
                m_Bytes.back() |= uint8_t(1u << (m_Bits & 7));
        }
    }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Write(bits, 32);
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Bits = 0;
};

// The bits needed to hold value: 0 gives 0, 1 gives 1, 5 gives 3. The test against 32 comes first
// because shifting a 32-bit value by 32 is undefined.
int WidthOf(uint32_t value)
{
    int width = 0;
    while (width < 32 && (value >> width) != 0)
        ++width;
    return width;
}

// Every symbol of [lo, hi) as a leaf of a balanced tree: the first half
// under the first child (bit 1), the second under the second (bit 0).
void WriteSymbolTree(BitWriter& out, int lo, int hi)
{
    // The range must hold at least one symbol: an empty one would never reach this leaf case.
    if (hi - lo == 1)
    {
        out.Write(0, 1);
        out.Write(uint32_t(lo), 8);
        return;
    }
    const int mid = (lo + hi) / 2;
    out.Write(1, 1);
    WriteSymbolTree(out, lo, mid);
    WriteSymbolTree(out, mid, hi);
}

// Halves the range exactly as WriteSymbolTree does, so the bits lead from the root to the symbol's
// leaf. Symbol 5 of [0, 16) meets the middles 8, 4, 6 and 5 and gives 1, 0, 1, 0. A range of one
// symbol takes no bits.
void WriteSymbol(BitWriter& out, int symbol, int lo, int hi)
{
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (symbol < mid)
        {
            out.Write(1, 1);
            hi = mid;
        }
        else
        {
            out.Write(0, 1);
            lo = mid;
        }
    }
}

class MatrixEncoder
{
public:
    MatrixEncoder(const PVSSource& source, BitWriter& out) : m_Source(source), m_Out(out) {}

    // Cells beyond the right and bottom edges read as clear, which lets blocks overhang the
    // matrix.
    bool Cell(uint64_t x, uint64_t y) const
    {
        return !m_Source.matrix.empty() && x < m_Source.width && y < m_Source.height &&
               m_Source.matrix[size_t(y * m_Source.width + x)];
    }
    // 0 no cell of the block inside the matrix is set, 1 all are, 2 mixed.
    int Code(uint64_t x, uint64_t y, uint64_t size) const
    {
        if (m_Source.matrix.empty())
            return 0;
        bool any = false, all = true;
        // Only cells inside the matrix count, so an overhanging block whose inner cells are all
        // set is still 1. A block wholly outside gives 0.
        for (uint64_t j = y; j < y + size && j < m_Source.height; ++j)
            for (uint64_t i = x; i < x + size && i < m_Source.width; ++i)
            {
                const bool set = Cell(i, j);
                any = any || set;
                all = all && set;
            }
        return !any ? 0 : (all ? 1 : 2);
    }
    // Writes the block's own symbol, then descends into its mixed quarters. Size must be a power
    // of two, at least 2, for the halving to end at the 2 x 2 case.
    void Block(uint64_t x, uint64_t y, uint64_t size)
    {
        if (x >= m_Source.width || y >= m_Source.height)
            return;
        if (size == 2)
        {
            // One bit per cell: (x, y) and (x + 1, y + 1) set give 1 + 8 = 9.
            const int symbol = (Cell(x, y) ? 1 : 0) | (Cell(x + 1, y) ? 2 : 0) | (Cell(x, y + 1) ? 4 : 0) |
                               (Cell(x + 1, y + 1) ? 8 : 0);
            WriteSymbol(m_Out, symbol, 0, m_Source.symbolTreeLeaves[0]);
            return;
        }
        const uint64_t half = size / 2;
        int codes[4];
        int symbol = 0;
        // The four codes are digits in base 3, quarter 0 weighing 27 and quarter 3 weighing 1.
        // Codes 2, 0, 1, 0 for quarters 0 to 3 give 54 + 3 = 57; the largest symbol is 80.
        for (int q = 3, weight = 1; q >= 0; --q, weight *= 3)
        {
            codes[q] = Code(x + ((q & 1) ? half : 0), y + ((q & 2) ? half : 0), half);
            symbol += codes[q] * weight;
        }
        WriteSymbol(m_Out, symbol, 0, m_Source.symbolTreeLeaves[size == 4 ? 1 : 2]);
        // Uniform quarters are settled by their code, so only mixed ones follow, from quarter 3
        // down.
        for (int q = 3; q >= 0; --q)
            if (codes[q] == 2)
                Block(x + ((q & 1) ? half : 0), y + ((q & 2) ? half : 0), half);
    }

private:
    const PVSSource& m_Source;
    BitWriter& m_Out;
};

// Negative values cost one flag bit and carry no number. For {3, -1, 5} the width is 3, and the
// entries take 4 + 1 + 4 bits. The list's length is not written here; it stands among the header
// counts.
void WriteOptionalValues(BitWriter& out, const std::vector<int32_t>& values)
{
    uint32_t largest = 0;
    for (int32_t v : values)
        if (v >= 0 && uint32_t(v) > largest)
            largest = uint32_t(v);
    const int width = WidthOf(largest);
    out.Write(uint32_t(width), 5);
    for (int32_t v : values)
    {
        out.Write(v >= 0 ? 1 : 0, 1);
        if (v >= 0)
            out.Write(uint32_t(v), width);
    }
}

void WriteTree(BitWriter& out, const std::vector<PVSTreeNodeSource>& tree)
{
    // A leaf takes 33 bits and an interior node 99, told apart by the first bit.
    for (const PVSTreeNodeSource& node : tree)
    {
        if (node.axis == 3)
        {
            out.Write(1, 1);
            out.Write(node.secondOrValue, 32);
            continue;
        }
        out.Write(0, 1);
        out.Write(node.firstChild, 32);
        out.Write(node.secondOrValue, 32);
        out.Write(uint32_t(node.axis), 2);
        out.WriteFloat(node.split);
    }
}
} // namespace

std::vector<uint8_t> WritePVSStream(const PVSSource& source)
{
    BitWriter out;
    out.Write(0, 32);
    out.Write(source.version, 16);
    const uint32_t counts[4] = {source.width, source.height, uint32_t(source.targetColumns.size()),
                                uint32_t(source.cellRows.size())};
    // The four counts share the width of the largest: 20, 10, 8 and 3 take 5 bits each.
    int width = 0;
    for (uint32_t c : counts)
        width = std::max(width, WidthOf(c));
    out.Write(uint32_t(width), 5);
    for (uint32_t c : counts)
        out.Write(c, width);
    out.Write(uint32_t(source.objects.size()), 32);
    out.Write(uint32_t(source.viewTree.size()), 32);
    out.Write(0, 32);
    out.Write(uint32_t(source.targetTree.size()), 32);
    WriteOptionalValues(out, source.cellRows);
    WriteOptionalValues(out, source.targetColumns);
    uint32_t largest = 0;
    for (uint32_t o : source.objects)
        largest = std::max(largest, o);
    const int objectWidth = WidthOf(largest);
    // Six bits here, since an index that uses all 32 bits has width 32, which five bits cannot
    // hold.
    out.Write(uint32_t(objectWidth), 6);
    for (uint32_t o : source.objects)
        out.Write(o, objectWidth);

    // With a width or height of 0 neither the symbol trees nor the matrix is written.
    if ((uint64_t(source.width) * source.height + 7) / 8 != 0)
    {
        // An empty matrix stands for one without set cells.
        const PVSSource& filled = source;
        const int* ranges = source.symbolTreeLeaves;
        for (int i = 0; i < 3; ++i)
        {
            out.Write(source.symbolTreePresent[i] ? 1 : 0, 1);
            if (source.symbolTreePresent[i])
                WriteSymbolTree(out, 0, ranges[i]);
        }
        // The root block is the smallest power of two, from 2 up, that covers the longer side: a 5
        // x 3 matrix starts at 8.
        uint64_t size = 2;
        while (size < std::max(source.width, source.height))
            size *= 2;
        MatrixEncoder(filled, out).Block(0, 0, size);
    }
    out.WriteFloat(source.boundsMin.x);
    out.WriteFloat(source.boundsMin.y);
    out.WriteFloat(source.boundsMin.z);
    out.WriteFloat(source.boundsMax.x);
    out.WriteFloat(source.boundsMax.y);
    out.WriteFloat(source.boundsMax.z);
    WriteTree(out, source.viewTree);
    WriteTree(out, source.targetTree);
    return out.Bytes();
}
