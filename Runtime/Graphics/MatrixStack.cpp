/*
 * Backs three separate stacks of saved matrices, each built on its first use; a refused push or
 * pop only logs.
 */
#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/Utilities/LogAssert.h"

MatrixStack::MatrixStack() : m_Depth(1)
{
    m_Matrices[0] = Matrix4x4f::identity;
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // At depth 1 this fills slot 0 and the depth becomes 2; Pop makes it 1 again, and Top then
    // gives the saved matrix.
    m_Matrices[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

MatrixStack& GetViewMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetWorldMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetProjectionMatrixStack()
{
    static MatrixStack stack;
    return stack;
}
