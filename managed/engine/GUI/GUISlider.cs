using System;
using System.Diagnostics;

namespace NivexEngine
{
    // What a slider remembers between events: where a drag started.
    internal sealed class SliderDragState
    {
        public float dragStartOffset;
        public float dragStartValue;
        public bool dragging;
    }

    // One interaction of one slider, built afresh in every call.
    internal struct SliderHandler
    {
        private readonly Rect m_Position;
        private readonly float m_CurrentValue;
        private readonly float m_Size;
        private readonly float m_Start;
        private readonly float m_End;
        private readonly GUIStyle m_Slider;
        private readonly GUIStyle m_Thumb;
        private readonly bool m_Horizontal;
        private readonly int m_ID;
        private bool m_HasThumbRect;
        private Rect m_ThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horizontal, int id)
        {
            m_Position = position;
            m_CurrentValue = currentValue;
            m_Size = size;
            m_Start = start;
            m_End = end;
            m_Slider = slider;
            m_Thumb = thumb;
            m_Horizontal = horizontal;
            m_ID = id;
            m_HasThumbRect = false;
            m_ThumbRect = new Rect();
        }

        public float Handle()
        {
            if (m_Slider == null || m_Thumb == null)
                return m_CurrentValue;
            switch (CurrentEvent().GetTypeForControl(m_ID))
            {
                case 0: return HandleMouseDown();
                case 3: return HandleMouseDrag();
                case 1: return HandleMouseUp();
                case 7: return HandleRepaint();
            }
            return m_CurrentValue;
        }

        private float HandleMouseDown()
        {
            if (!m_Position.Contains(CurrentEvent().mousePosition) || IsEmpty())
                return m_CurrentValue;
            GUI.s_PagingSide = 0;
            GUIUtility.s_HotControl = m_ID;
            CurrentEvent().Use();
            if (ThumbGrabRect().Contains(CurrentEvent().mousePosition))
            {
                BeginDrag(ClampedValue());
                return m_CurrentValue;
            }
            GUI.changed = true;
            if (CanPage())
            {
                DragState().dragging = false;
                GUI.s_NextRepeatTime = GUI.Now() + 250;
                GUI.s_PagingSide = PagingSide();
                return PagedValue();
            }
            float v = ValueAtMouse();
            BeginDrag(v);
            return Clamp(v);
        }

        private float HandleMouseDrag()
        {
            if (GUIUtility.s_HotControl != m_ID)
                return m_CurrentValue;
            SliderDragState state = DragState();
            if (!state.dragging)
                return m_CurrentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            return Clamp(state.dragStartValue + (MouseOffset() - state.dragStartOffset) / PixelsPerValue());
        }

        private float HandleMouseUp()
        {
            if (GUIUtility.s_HotControl == m_ID)
            {
                CurrentEvent().Use();
                GUIUtility.s_HotControl = 0;
            }
            return m_CurrentValue;
        }

        private float HandleRepaint()
        {
            m_Slider.DrawPressable(m_Position, GUIControlContent.none, m_ID, false);
            m_Thumb.DrawPressable(ThumbRect(), GUIControlContent.none, m_ID, false);
            Vector2 mouse = CurrentEvent().mousePosition;
            if (GUIUtility.s_HotControl != m_ID || !m_Position.Contains(mouse) || IsEmpty())
                return m_CurrentValue;
            if (ThumbRect().Contains(mouse))
            {
                if (GUI.s_PagingSide != 0)
                    GUIUtility.s_HotControl = 0;
                return m_CurrentValue;
            }
            GUI.InternalRepaintEditorWindow();
            long now = GUI.Now();
            if (now < GUI.s_NextRepeatTime)
                return m_CurrentValue;
            if (PagingSide() != GUI.s_PagingSide)
                return m_CurrentValue;
            GUI.s_NextRepeatTime = now + 30;
            if (CanPage())
            {
                DragState().dragging = false;
                GUI.changed = true;
                return PagedValue();
            }
            return ClampedValue();
        }

        private static Event CurrentEvent() { return Event.current; }

        private bool IsEmpty() { return m_Start == m_End; }
        private float LowerValue() { return Mathf.Min(m_Start, m_End); }
        private float UpperValue() { return Mathf.Max(m_Start, m_End) - m_Size; }
        private float Clamp(float value) { return Mathf.Clamp(value, LowerValue(), UpperValue()); }
        private float ClampedValue() { return Clamp(m_CurrentValue); }

        private float ThumbExtent()
        {
            if (m_Horizontal)
                return m_Thumb.fixedWidth != 0f ? m_Thumb.fixedWidth : m_Thumb.padding.horizontal;
            return m_Thumb.fixedHeight != 0f ? m_Thumb.fixedHeight : m_Thumb.padding.vertical;
        }

        private float PixelsPerValue()
        {
            GUIEdgeOffsets pad = m_Slider.padding;
            float track = m_Horizontal ? m_Position.width - pad.horizontal : m_Position.height - pad.vertical;
            return (track - ThumbExtent()) / (m_End - m_Start);
        }

        private float MouseOffset()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            return m_Horizontal ? mouse.x - m_Position.x : mouse.y - m_Position.y;
        }

        private Rect ThumbRect()
        {
            if (m_HasThumbRect)
                return m_ThumbRect;
            GUIEdgeOffsets pad = m_Slider.padding;
            float extent = ThumbExtent();
            float c = ClampedValue();
            // An empty slider has no scale: its thumb sits at the track's start
            // with its minimum extent.
            float p = IsEmpty() ? 0f : PixelsPerValue();
            bool forward = m_Start < m_End;
            float offset = IsEmpty() ? 0f : (forward ? (c - m_Start) * p : (c + m_Size - m_Start) * p);
            float length = IsEmpty() ? extent : (forward ? m_Size * p : m_Size * -p) + extent;
            if (m_Horizontal)
                m_ThumbRect = new Rect(m_Position.x + pad.left + offset, m_Position.y + pad.top, length,
                                       m_Position.height - pad.top - pad.bottom);
            else
                m_ThumbRect = new Rect(m_Position.x + pad.left, m_Position.y + pad.top + offset,
                                       m_Position.width - pad.left - pad.right, length);
            m_HasThumbRect = true;
            return m_ThumbRect;
        }

        private Rect ThumbGrabRect()
        {
            Rect r = ThumbRect();
            if (r.width < 12f)
            {
                r.x -= (12f - r.width) / 2f;
                r.width = 12f;
            }
            if (r.height < 12f)
            {
                r.y -= (12f - r.height) / 2f;
                r.height = 12f;
            }
            return r;
        }

        private float ValueAtMouse()
        {
            Rect thumb = ThumbRect();
            float extent = m_Horizontal ? thumb.width : thumb.height;
            return (MouseOffset() - extent * 0.5f) / PixelsPerValue() + m_Start - m_Size * 0.5f;
        }

        private int PagingSide()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            Rect thumb = ThumbRect();
            float along = m_Horizontal ? thumb.x : thumb.y;
            return along >= (m_Horizontal ? mouse.x : mouse.y) ? -1 : 1;
        }

        private bool CanPage() { return m_Size != 0f && GUI.usePageScrollbars; }

        private float PagedValue()
        {
            float sign = m_End >= m_Start ? 1f : -1f;
            Rect thumb = ThumbRect();
            float bound = m_Horizontal ? thumb.xMax - m_Position.x : thumb.yMax - m_Position.y;
            float value = MouseOffset() > bound ? m_CurrentValue + m_Size * sign * 0.9f : m_CurrentValue - m_Size * sign * 0.9f;
            return Clamp(value);
        }

        private SliderDragState DragState()
        {
            return (SliderDragState)GUIUtility.GetStateObject(typeof(SliderDragState), m_ID);
        }

        private void BeginDrag(float value)
        {
            SliderDragState state = DragState();
            state.dragStartOffset = MouseOffset();
            state.dragStartValue = value;
            state.dragging = true;
        }
    }

    // Sliders and scrollbars.
    public partial class GUI
    {
        internal static int s_PagingSide;
        internal static int s_RepeatingScrollbarID;
        // Repeat times come from a monotonic clock, in milliseconds, so that a
        // change of the wall clock neither stalls nor floods the repetition.
        internal static Func<long> s_Clock = () => Stopwatch.GetTimestamp() / (Stopwatch.Frequency / 1000);
        internal static long s_NextRepeatTime = Now();

        internal static long Now() { return s_Clock(); }

        public static float scrollbarStepSize { get { return s_ScrollbarStepSize; } set { s_ScrollbarStepSize = value; } }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0f, leftValue, rightValue, slider, thumb, true, GUIUtility.GetControlID(s_SliderHint, 0, position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0f, topValue, bottomValue, slider, thumb, false, GUIUtility.GetControlID(s_SliderHint, 0, position));
        }

        internal static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                     GUIStyle thumb, bool horizontal, int id)
        {
            GUIUtility.EnsureInsideGUICall();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id).Handle();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            GUISkin s = skin;
            return Scrollbar(position, value, size, leftValue, rightValue, s.horizontalScrollbar, s.horizontalScrollbarThumb,
                             s.horizontalScrollbarLeftButton, s.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            GUISkin s = skin;
            string name = style.name;
            return Scrollbar(position, value, size, leftValue, rightValue, style, s.GetStyle(name + "thumb"),
                             s.GetStyle(name + "leftbutton"), s.GetStyle(name + "rightbutton"), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            GUISkin s = skin;
            return Scrollbar(position, value, size, topValue, bottomValue, s.verticalScrollbar, s.verticalScrollbarThumb,
                             s.verticalScrollbarUpButton, s.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            GUISkin s = skin;
            string name = style.name;
            return Scrollbar(position, value, size, topValue, bottomValue, style, s.GetStyle(name + "thumb"),
                             s.GetStyle(name + "upbutton"), s.GetStyle(name + "downbutton"), false);
        }

        internal static float Scrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style,
                                        GUIStyle thumb, GUIStyle first, GUIStyle second, bool horizontal)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_SliderHint, 2, position);
            Rect track, firstRect, secondRect;
            if (horizontal)
            {
                track = new Rect(position.x + first.fixedWidth, position.y, position.width - first.fixedWidth - second.fixedWidth, position.height);
                firstRect = new Rect(position.x, position.y, first.fixedWidth, position.height);
                secondRect = new Rect(position.xMax - second.fixedWidth, position.y, second.fixedWidth, position.height);
            }
            else
            {
                track = new Rect(position.x, position.y + first.fixedHeight, position.width, position.height - first.fixedHeight - second.fixedHeight);
                firstRect = new Rect(position.x, position.y, position.width, first.fixedHeight);
                secondRect = new Rect(position.x, position.yMax - second.fixedHeight, position.width, second.fixedHeight);
            }
            value = Slider(track, value, size, leftValue, rightValue, style, thumb, horizontal, id);
            bool wasUp = Event.current.type == 1;
            float sign = leftValue < rightValue ? 1f : -1f;
            if (ScrollbarButton(id, firstRect, first))
                value -= s_ScrollbarStepSize * sign;
            if (ScrollbarButton(id, secondRect, second))
                value += s_ScrollbarStepSize * sign;
            if (wasUp && Event.current.type == 12)
                s_RepeatingScrollbarID = 0;
            // A bar longer than its range holds its start rather than a value
            // before it.
            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, Mathf.Max(leftValue, rightValue - size));
            return Mathf.Clamp(value, rightValue, Mathf.Max(rightValue, leftValue - size));
        }

        internal static bool ScrollbarButton(int scrollbarID, Rect position, GUIStyle style)
        {
            bool pressed = RepeatButton(position, GUIControlContent.none, style, 2);
            if (!pressed)
                return false;
            bool first = s_RepeatingScrollbarID != scrollbarID;
            s_RepeatingScrollbarID = scrollbarID;
            bool result = false;
            long now = Now();
            if (first)
            {
                GUI.changed = true;
                result = true;
                s_NextRepeatTime = now + 250;
            }
            else if (now >= s_NextRepeatTime)
            {
                GUI.changed = true;
                result = true;
                s_NextRepeatTime = now + 30;
            }
            if (Event.current.type == 7)
                InternalRepaintEditorWindow();
            return result;
        }
    }
}
