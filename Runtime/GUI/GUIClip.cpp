/*
 * Keeps one stack of clip rectangles and the GUI matrix in gState, and refits the current event to
 * the top record whenever either changes. Begin stores the mouse in screen space and lays down a
 * huge root record; Push and Pop then change the top, and End takes the root away. Begin, Push,
 * Pop, Reapply and SetMatrix all finish in Apply, which derives local mouse, delta, visible
 * rectangle and enabled flag from the stored absolute values, and on repaint loads the device.
 * With an empty stack, Push and Pop report an error and the conversions return zeros.
 */
#include "Runtime/GUI/GUIClip.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The stack starts empty, so the conversions give zeros until the first Begin.
GUIClipState MakeInitialState()
{
    GUIClipState state;
    state.m_Matrix = Matrix4x4f::identity;
    state.m_InverseMatrix = Matrix4x4f::identity;
    state.m_AbsoluteMousePosition = Vector2f(0.0f, 0.0f);
    state.m_AbsoluteLastMousePosition = Vector2f(0.0f, 0.0f);
    state.m_AbsoluteGUIScroll = Vector2f(0.0f, 0.0f);
    state.m_VisibleRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    state.m_Enabled = false;
    return state;
}

GUIClipState gState = MakeInitialState();

// Treats the point as lying at z 0 and drops the z of the result.
Vector2f Transform(const Matrix4x4f& matrix, const Vector2f& point)
{
    Vector3f out;
    Matrix4x4f::ProjectPoint(matrix, Vector3f(point.x, point.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}

// The viewport fallback is held to at least 1 by 1, because LoadDevice divides by both values.
void ScreenSize(float& width, float& height)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
    {
        width = float(screen->GetWidth());
        height = float(screen->GetHeight());
        return;
    }
    // Tools and tests without a screen manager draw into the device's viewport.
    int viewport[4] = {0, 0, 1, 1};
    if (GfxDevice* device = GetGfxDeviceIfExists())
        device->GetViewport(viewport);
    width = float(std::max(viewport[2], 1));
    height = float(std::max(viewport[3], 1));
}

// Builds the projection for one clip over a full-screen viewport. The clip's size is in both the
// placement scale and the ortho range and cancels out. With an identity matrix, a clip 200 wide at
// x 100 and a screen 800 wide, k.x is 0.25; local x 10 becomes (10 + 100) * 0.25 = 27.5, which is
// 0.1375 of the range 0 to 200, so pixel 110.
void LoadDevice(const GUIClipRecord& top)
{
    GfxDevice* devicePointer = GetGfxDeviceIfExists();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    float screenWidth = 1.0f;
    float screenHeight = 1.0f;
    ScreenSize(screenWidth, screenHeight);
    const Vector3f k(std::trunc(std::max(top.m_Rect.width, 0.0f) + 0.5f) / screenWidth,
                     std::trunc(std::max(top.m_Rect.height, 0.0f) + 0.5f) / screenHeight, 1.0f);
    const Vector3f origin(std::floor(top.m_Rect.x - top.m_RenderOffset.x + 0.5f),
                          std::floor(top.m_Rect.y - top.m_RenderOffset.y + 0.5f), 0.0f);
    const Vector3f a = gState.m_Matrix.MultiplyPoint3(origin);
    Matrix4x4f placement;
    placement.MakeScale(k);
    placement.SetTranslation(Vector3f(a.x * k.x, a.y * k.y, 0.0f));

    device.SetViewport(0, 0, int(screenWidth), int(screenHeight));
    // Reads the rectangle Apply has just stored, so Apply must set m_VisibleRect before it calls
    // here.
    SetGUIClipTextureRect(gState.m_VisibleRect);

    Vector3f b = gState.m_Matrix.MultiplyPoint3(Vector3f(-top.m_ScrollOffset.x, -top.m_ScrollOffset.y, 0.0f));
    b = Vector3f(b.x * k.x, b.y * k.y, b.z);
    const float w = std::floor(top.m_Rect.width + 0.5f);
    const float h = std::floor(top.m_Rect.height + 0.5f);
    Matrix4x4f ortho;
    // Bottom is the larger value, so y grows downwards as in GUI space.
    ortho.MakeOrtho(b.x, b.x + w, b.y + h, b.y, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(&ortho, &placement, &projection);
    MultiplyMatrices4x4(&projection, &gState.m_Matrix, &projection);
    // The GL convention needs no half-pixel correction.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

// Starts from the stored absolute positions and not from the event's own, so it can run any number
// of times per event without shifts adding up.
void Apply(InputEvent& event, int type)
{
    if (gState.m_Stack.empty())
        return;
    const GUIClipRecord& top = gState.m_Stack.back();
    event.mousePosition = GUIClip::Clip(gState.m_AbsoluteMousePosition);
    const Vector2f untransformed = Transform(gState.m_InverseMatrix, gState.m_AbsoluteMousePosition);
    const Rectf& r = top.m_Rect;
    // Tested before the clip's scroll is taken off, as m_Rect is in the space the inverse matrix
    // leads to. The right and bottom edges are outside, so clips side by side do not both claim a
    // point.
    gState.m_Enabled = untransformed.x >= r.x && untransformed.x < r.x + r.width && untransformed.y >= r.y &&
                       untransformed.y < r.y + r.height;
    // A scroll wheel event keeps the delta it came with; for other types it is the mouse's
    // movement measured in the clip's space.
    if (type != InputEvent::kScrollWheel)
    {
        const Vector2f last = GUIClip::Clip(gState.m_AbsoluteLastMousePosition);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
    gState.m_VisibleRect = Rectf(-top.m_ScrollOffset.x, -top.m_ScrollOffset.y, top.m_Rect.width, top.m_Rect.height);
    if (type == InputEvent::kRepaint)
        LoadDevice(top);
}
} // namespace

GUIClipState& GUIClip::GetState()
{
    return gState;
}

void GUIClip::Begin(InputEvent& event, int type)
{
    // Both positions must be saved before Apply overwrites the event's position and delta with
    // local values.
    gState.m_AbsoluteMousePosition = event.mousePosition;
    gState.m_AbsoluteLastMousePosition =
        Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    gState.m_Stack.clear();
    gState.m_Matrix = Matrix4x4f::identity;
    gState.m_InverseMatrix = Matrix4x4f::identity;
    GUIClipRecord root;
    root.m_Rect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    // The 10000 cancels the root's negative corner, so without scroll or matrix local and screen
    // coordinates agree: 50 + 10000 - 10000 is 50 again in Unclip.
    root.m_ScrollOffset =
        Vector2f(gState.m_AbsoluteGUIScroll.x + 10000.0f, gState.m_AbsoluteGUIScroll.y + 10000.0f);
    root.m_GlobalScrollOffset = gState.m_AbsoluteGUIScroll;
    root.m_RenderOffset = Vector2f(0.0f, 0.0f);
    gState.m_Stack.push_back(root);
    Apply(event, type);
}

// Turns rect from the parent's local space into screen GUI space and cuts it to the parent. With a
// parent at x 100 and no scroll, a child at x -30 and 100 wide starts at 70; it is cut to start at
// 100 with width 70 and scroll -30, so its left visible edge is local x 30.
void GUIClip::Push(InputEvent& event, int type, const Rectf& rect, Vector2f s, const Vector2f& o, bool resetOffset)
{
    if (gState.m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A copy, because push_back below may move the stack's storage.
    const GUIClipRecord top = gState.m_Stack.back();
    float x = rect.x + top.m_Rect.x + top.m_ScrollOffset.x;
    float y = rect.y + top.m_Rect.y + top.m_ScrollOffset.y;
    float right = x + rect.width;
    float bottom = y + rect.height;
    // What is cut off on the left or top becomes scroll, so local
    // coordinates keep their meaning.
    if (x < top.m_Rect.x)
    {
        s.x += x - top.m_Rect.x;
        x = top.m_Rect.x;
    }
    if (y < top.m_Rect.y)
    {
        s.y += y - top.m_Rect.y;
        y = top.m_Rect.y;
    }
    right = std::min(right, top.m_Rect.x + top.m_Rect.width);
    bottom = std::min(bottom, top.m_Rect.y + top.m_Rect.height);
    GUIClipRecord record;
    // A child wholly outside its parent gets size 0 and not a negative one; it is still pushed, so
    // its Pop stays matched.
    record.m_Rect = Rectf(x, y, std::max(right, x) - x, std::max(bottom, y) - y);
    record.m_ScrollOffset = s;
    record.m_GlobalScrollOffset =
        Vector2f(top.m_GlobalScrollOffset.x + s.x, top.m_GlobalScrollOffset.y + s.y);
    // A reset moves the projection's origin to this clip's local origin plus o; with an identity
    // matrix and whole offsets, local p then draws at p - o. Otherwise the parent's origin is
    // inherited.
    record.m_RenderOffset = resetOffset ? Vector2f(x + s.x + o.x, y + s.y + o.y) : top.m_RenderOffset;
    gState.m_Stack.push_back(record);
    Apply(event, type);
}

void GUIClip::Pop(InputEvent& event, int type)
{
    // The root is left for End, so clips above it can be popped but not the base itself.
    if (gState.m_Stack.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    gState.m_Stack.pop_back();
    Apply(event, type);
}

// Expects just the root to be left. An imbalance is reported except for ignored and used events;
// one record at most is removed, and the next Begin clears what remains.
void GUIClip::End(int type)
{
    const size_t count = gState.m_Stack.size();
    if (count != 1 && type != InputEvent::kIgnore && type != InputEvent::kUsed)
    {
        if (count == 0)
        {
            ErrorString(StringPrintf(
                "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:%d)",
                type));
            return;
        }
        ErrorString(StringPrintf(
            "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:%d)",
            type));
    }
    if (!gState.m_Stack.empty())
        gState.m_Stack.pop_back();
}

void GUIClip::EndThroughException()
{
    gState.m_Stack.clear();
}

void GUIClip::Reapply(InputEvent& event, int type)
{
    Apply(event, type);
}

// Matrix and inverse are replaced together or not at all: drawing uses the one and mouse
// conversion the other, so they must match.
void GUIClip::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertGeneral(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    gState.m_Matrix = matrix;
    gState.m_InverseMatrix = inverse;
    Reapply(event, type);
}

const Matrix4x4f& GUIClip::GetMatrix()
{
    return gState.m_Matrix;
}

// Undoes the matrix, then takes off the clip's corner and scroll: with corner 100 and scroll -30,
// screen x 150 gives 150 + 30 - 100 = 80.
Vector2f GUIClip::Clip(const Vector2f& p)
{
    if (gState.m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = gState.m_Stack.back();
    const Vector2f q = Transform(gState.m_InverseMatrix, p);
    return Vector2f(q.x - top.m_ScrollOffset.x - top.m_Rect.x, q.y - top.m_ScrollOffset.y - top.m_Rect.y);
}

Vector2f GUIClip::Unclip(const Vector2f& p)
{
    if (gState.m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    // Clip's steps undone in reverse: the clip's origin is added back in
    // the GUI matrix's space, then the matrix maps the point to the screen.
    const GUIClipRecord& top = gState.m_Stack.back();
    return Transform(gState.m_Matrix, Vector2f(p.x + top.m_ScrollOffset.x + top.m_Rect.x,
                                               p.y + top.m_ScrollOffset.y + top.m_Rect.y));
}

Rectf GUIClip::ClipRect(const Rectf& r)
{
    if (gState.m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClipRecord& top = gState.m_Stack.back();
    return Rectf(r.x - top.m_GlobalScrollOffset.x - top.m_Rect.x, r.y - top.m_GlobalScrollOffset.y - top.m_Rect.y,
                 r.width, r.height);
}

// Works in the GUI matrix's space: the matrix is not applied, and the size stays as it is.
Rectf GUIClip::UnclipRect(const Rectf& r)
{
    if (gState.m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClipRecord& top = gState.m_Stack.back();
    return Rectf(r.x + top.m_ScrollOffset.x + top.m_Rect.x, r.y + top.m_ScrollOffset.y + top.m_Rect.y, r.width,
                 r.height);
}

Rectf GUIClip::GetTopRect()
{
    return gState.m_Stack.empty() ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : gState.m_Stack.back().m_Rect;
}

Rectf GUIClip::GetVisibleRect()
{
    return gState.m_VisibleRect;
}

bool GUIClip::GetEnabled()
{
    return gState.m_Enabled;
}

// Holds until the next Apply, which works the flag out from the mouse again.
void GUIClip::SetEnabled(bool enabled)
{
    gState.m_Enabled = enabled;
}

Vector2f GUIClip::GetAbsoluteMousePosition()
{
    return gState.m_AbsoluteMousePosition;
}

// The event is not touched here; its local position follows at the next push, pop or reapply.
void GUIClip::SetAbsoluteMousePosition(const Vector2f& position)
{
    gState.m_AbsoluteMousePosition = position;
}

// Begin alone reads this value, so a change in the middle of an event waits for the next one.
void GUIClip::SetAbsoluteGUIScroll(const Vector2f& scroll)
{
    gState.m_AbsoluteGUIScroll = scroll;
}

void ReleaseGUIClipState()
{
    // Swapping with an empty vector frees the storage, which clear would keep.
    std::vector<GUIClipRecord>().swap(gState.m_Stack);
}
