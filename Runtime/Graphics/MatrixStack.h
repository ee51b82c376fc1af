#pragma once
// A stack of saved matrices (the view, world and projection stacks behind
// GL.PushMatrix and GL.PopMatrix). The live matrices are the device's; the
// stack only keeps copies. 16 slots, starting at depth 1 with the identity.

#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    enum
    {
        kStackDepth = 16
    };

    MatrixStack();
    // Saves m; a full stack logs "Matrix stack full depth reached" and keeps what it has.
    void Push(const Matrix4x4f& m);
    // Drops the top; at depth 1 logs "Matrix stack empty" and changes nothing.
    void Pop();
    const Matrix4x4f& Top() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};

// The view, world and projection stacks.
MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();
