/*
 * Sends a world matrix to the device, then derives from the transform type how normals are
 * corrected and whether the winding flips.
 */
#include "Runtime/Camera/SetWorldMatrix.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/Transform.h"

void SetWorldMatrixAndFlags(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    // The device numbers its modes 1 GL_NORMALIZE, 2 GL_RESCALE_NORMAL.
    const int scale = transformType & 6;
    // Type 2 gives mode 2, type 4 gives mode 1, and type 8 gives mode 0 with the faces flipped.
    const int mode = scale == 0 ? 0 : (scale == kUniformScaleTransform ? 2 : 1);
    device.SetNormalizationMode(mode, ((transformType >> 3) & 1) != 0);
}

void SetWorldMatrixFromTransform(const Transform& transform)
{
    Matrix4x4f matrix;
    float uniformScale = 1.0f;
    const int type = transform.CalcWorldMatrixAndUniformScale(matrix, uniformScale);
    SetWorldMatrixAndFlags(matrix, type);
}
