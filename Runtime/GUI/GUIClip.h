#pragma once
// The GUI clip stack: nested coordinate spaces, each a rectangle with a
// scroll offset, clipped to the ones below. It keeps the GUI matrix, turns
// mouse positions between screen and clip space (the current event's
// position and delta follow every push and pop), and on repaint loads the
// device with a projection onto the screen and points the clip texture at
// the visible rectangle. Main thread only.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class InputEvent;

struct GUIClipRecord
{
    Rectf m_Rect;                  // in screen GUI space
    Vector2f m_ScrollOffset;       // local origin relative to m_Rect
    Vector2f m_GlobalScrollOffset; // scroll offsets summed over the stack
    Vector2f m_RenderOffset;       // origin of the device projection
};

struct GUIClipState
{
    std::vector<GUIClipRecord> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Vector2f m_AbsoluteGUIScroll;
    Rectf m_VisibleRect;
    bool m_Enabled;
};

namespace GUIClip
{
GUIClipState& GetState();

void Begin(InputEvent& event, int type);
void Push(InputEvent& event, int type, const Rectf& rect, Vector2f scrollOffset, const Vector2f& renderOffset,
          bool resetOffset);
void Pop(InputEvent& event, int type);
void End(int type);
void EndThroughException();
void Reapply(InputEvent& event, int type);

void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
const Matrix4x4f& GetMatrix();

Vector2f Clip(const Vector2f& screenPoint);
Vector2f Unclip(const Vector2f& localPoint);
Rectf ClipRect(const Rectf& rect);
Rectf UnclipRect(const Rectf& rect);

Rectf GetTopRect();
Rectf GetVisibleRect();
bool GetEnabled();
void SetEnabled(bool enabled);
Vector2f GetAbsoluteMousePosition();
void SetAbsoluteMousePosition(const Vector2f& position);
void SetAbsoluteGUIScroll(const Vector2f& scroll);
} // namespace GUIClip

// Engine shutdown: the stack's storage is freed.
void ReleaseGUIClipState();
