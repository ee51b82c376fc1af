using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    public class GUIUtility
    {
        // The control that holds the mouse and the one with the keyboard focus
        // (0 for none); the GUI controls give them their public accessors.
        internal static int s_HotControl;
        internal static int s_KeyboardControl;

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }

        // The engine brackets every script's OnGUI with these two: the event
        // becomes current and the clip stack starts from its root. The GUI
        // controls add skins, control IDs and layout.
        internal static void BeginGUI(Event evt, int skinMode, int instanceID, int useLayout, IDList idList)
        {
            Event.current = evt;
            GUIClip.Begin(evt, evt.rawType);
        }

        internal static void EndGUI(int endLayout, int doWindows, IDList idList)
        {
            Event evt = Event.current;
            GUIClip.End(evt != null ? evt.rawType : 0);
            Event.current = null;
        }

        // After an exception out of OnGUI: false, the engine logs it.
        internal static bool EndGUIFromException(Exception exception)
        {
            GUIClip.EndThroughException();
            return false;
        }

        internal static bool mouseUsed { get { return GetMouseUsed(); } set { SetMouseUsed(value); } }

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        internal static extern bool textFieldInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern string compositionString { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        internal static Vector2 textFieldCursorPos
        {
            get { Vector2 value; INTERNAL_get_textFieldCursorPos(out value); return value; }
            set { INTERNAL_set_textFieldCursorPos(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool GetMouseUsed();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetMouseUsed(bool used);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetKeyboardScriptInstanceID(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool CurrentScriptHasKeyboardFocus();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetKeyboardDirection();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetKeyboardDirection(int direction);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetHasKeyboardControl(bool has);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool ate);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern IDList GetInGameWindowsIDList();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object Internal_LoadSkin(int skinNumber);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ExitGUI();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_get_textFieldCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 value);
    }
}
