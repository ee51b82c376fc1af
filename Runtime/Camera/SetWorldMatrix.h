#pragma once
// Loading a draw's world matrix into the device together with what its
// transform type asks of normals and winding.

class Matrix4x4f;
class Transform;

// Type bits: 2 uniform scale (rescale normals), 4 non-uniform (normalize),
// 8 odd negative scale (front faces flip).
void SetWorldMatrixAndFlags(const Matrix4x4f& matrix, int transformType);
void SetWorldMatrixFromTransform(const Transform& transform);
