#pragma once
// The skinned tube of the sample level and the skinning pictures: 8 rings of 12 segments along +y
// (length 2, radius 0.3), rings below the joint (y = 1) on bone 0 and the
// others on bone 1, bind poses identity and translation (0, -1, 0). Segment
// angles are multiples of 30 degrees, so one vertex line faces -z exactly.

#include <cmath>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"

struct SkinnedTube
{
    static constexpr int kRings = 8;
    static constexpr int kSegments = 12;
    static constexpr float kRadius = 0.3f;
    static constexpr float kLength = 2.0f;
    static constexpr float kJoint = 1.0f;

    // Fills a mesh with the tube: vertices, normals, triangles, skin, bind poses.
    static void Build(Mesh& mesh)
    {
        const float pi = 3.14159265358979f;
        std::vector<Vector3f> positions, normals;
        std::vector<int> triangles;
        std::vector<BoneInfluence> skin;
        for (int r = 0; r < kRings; ++r)
        {
            const float y = kLength * float(r) / float(kRings - 1);
            for (int s = 0; s < kSegments; ++s)
            {
                const float angle = 2.0f * pi * float(s) / float(kSegments);
                const Vector3f n(std::cos(angle), 0, std::sin(angle));
                positions.push_back(Vector3f(n.x * kRadius, y, n.z * kRadius));
                normals.push_back(n);
                skin.push_back({{1, 0, 0, 0}, {y < kJoint ? 0 : 1, 0, 0, 0}});
            }
        }
        // Clockwise seen from outside, as the engine's front faces are.
        for (int r = 0; r + 1 < kRings; ++r)
            for (int s = 0; s < kSegments; ++s)
            {
                const int a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
                const int d = a + kSegments, c = b + kSegments;
                triangles.insert(triangles.end(), {a, d, c, a, c, b});
            }
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetNormals(normals.data(), normals.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0, false);
        mesh.SetBoneWeights(skin.data(), skin.size());
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        poses[1].SetTranslation(Vector3f(0, -kJoint, 0));
        mesh.SetBindPoses(poses, 2);
        mesh.RecalculateBounds();
    }
};
