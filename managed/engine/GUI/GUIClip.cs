using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The GUI clip stack: nested rectangles that move the origin and clip
    // what is drawn inside them. Every call works on the current event.
    public sealed class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event evt = Event.current;
            int type = evt != null ? evt.type : 0;
            Vector2 renderOffset = Vector2.zero;
            INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, false);
        }

        public static void Push(Event evt, int type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static void Pop()
        {
            Event evt = Event.current;
            Pop(evt, evt != null ? evt.type : 0);
        }

        public static void Reapply()
        {
            Event evt = Event.current;
            Reapply(evt, evt != null ? evt.type : 0);
        }

        public static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        public static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        public static Vector2 Clip(Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); return absolutePos; }
        public static Rect Clip(Rect absoluteRect) { return INTERNAL_CALL_Clip_Rect(ref absoluteRect); }

        public static void SetMatrix(Event evt, int type, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(evt, type, ref matrix); }
        public static void SetGUIClipRect(Rect rect) { INTERNAL_CALL_SetGUIClipRect(ref rect); }
        public static void SetAbsoluteGUIScroll(Vector2 scroll) { INTERNAL_CALL_SetAbsoluteGUIScroll(ref scroll); }
        public static void SetAbsoluteMousePosition(Vector2 position) { INTERNAL_CALL_SetAbsoluteMousePosition(ref position); }
        public static Vector2 GetAbsoluteMousePosition() { Vector2 value; INTERNAL_GetAbsoluteMousePosition(out value); return value; }

        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Rect topmostRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Rect visibleRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Begin(Event evt, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void End(int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndThroughException();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Push(Event evt, int type, ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Pop(Event evt, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Reapply(Event evt, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetMatrix(Event evt, int type, ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Matrix4x4 GetMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern Rect INTERNAL_CALL_Clip_Rect(ref Rect absoluteRect);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetAbsoluteMousePosition(ref Vector2 position);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetAbsoluteGUIScroll(ref Vector2 scroll);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetGUIClipRect(ref Rect rect);
    }
}
