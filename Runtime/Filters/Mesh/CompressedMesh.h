#pragma once
// The lossy stored form of a mesh's channels: positions at 20 bits per
// coordinate over one range, UVs at about 2^-16 of their range, normals and
// tangents as x and y at 8 bits with the sign of z (and of w) apart, skin
// weights in 31sts and the indices at the width of the largest.

#include <string>

#include "Runtime/Filters/Mesh/PackedBitVector.h"

class Mesh;

struct CompressedMesh
{
    static std::string GetTypeString() { return "CompressedMesh"; }

    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_BindPoses;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;

    // Fills a freshly constructed record from the mesh's channels; levels 1
    // to 3 use the base widths, any other level width 0. Bind poses stay raw.
    void Compress(const Mesh& mesh, int compression);
    // Rebuilds the mesh's index buffer and channels. A record whose counts
    // disagree (see IsConsistent) is refused with an error naming the mesh:
    // the mesh is cleared and false answered.
    bool Decompress(Mesh& mesh) const;
    // Every vector's data as long as its items, positions in threes, bind
    // poses in sixteens, the UVs, normals, tangents and their signs per
    // vertex, the skin lists describing exactly one entry per vertex.
    bool IsConsistent(bool use16BitIndices) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }
};
