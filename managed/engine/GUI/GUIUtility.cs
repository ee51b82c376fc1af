using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Where a Tab search stands: not running, the keyboard control not met
    // yet, met as the last focusable control, or followed by another one.
    internal enum GUITabSearchState
    {
        None = 0,
        Searching = 1,
        CurrentFound = 2,
        AfterCurrent = 3,
    }

    // Frames every script's GUI pass and hands out control IDs, the hot and
    // keyboard control, named controls and per-control state objects.
    public class GUIUtility
    {
        internal static Rect s_NoRect = new Rect(0f, 0f, 1f, 1f);
        internal static GUIScrollViewState s_FocusScrollView;
        internal static Dictionary<int, Rect> s_FocusRects = new Dictionary<int, Rect>();
        internal static GUITabSearchState s_TabState;
        internal static int s_TabFirst;
        internal static int s_TabPrevious;
        internal static int s_TabNext;
        internal static int s_TabLast;
        internal static IDList s_CurrentIDList;
        // The control that holds the mouse and the one with the keyboard focus
        // (0 for none).
        internal static int s_HotControl;
        internal static int s_KeyboardControl;
        internal static int s_SkinMode;
        internal static int s_OwnerInstanceID;
        internal static bool s_InsideGUI;
        internal static Vector2 s_ScreenOffset = Vector2.zero;

        internal const string kOutsideGUIMessage = "You can only call GUI functions from inside OnGUI.";

        // ------------------------------------------------------------------
        // Engine entries around each pass.

        internal static void BeginGUI(Event evt, int skinMode, int instanceID, int useLayout, IDList idList)
        {
            s_InsideGUI = true;
            s_SkinMode = skinMode;
            s_OwnerInstanceID = instanceID;
            GUI.skin = null;
            Event.current = evt;
            // A pass left by an exception inside a scroll view left it open.
            GUI.s_ScrollViewStack.Clear();
            GUI.s_Tooltip = "";
            GUI.ResetToDefaults();
            GUIClip.Begin(evt, evt.rawType);
            SelectIDList(idList, instanceID, false, evt.rawType == 8, true);
            if (useLayout != 0)
                GUIAutoLayoutState.Begin(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(int endLayout, int doWindows, IDList idList)
        {
            try
            {
                s_CurrentIDList = idList;
                Event evt = Event.current;
                int type = evt != null ? evt.rawType : 0;
                if (endLayout != 0 && type == 8)
                    GUIAutoLayoutState.Layout();
                if (doWindows != 0)
                    GUI.EndWindows(GetInGameWindowsIDList());
                SelectIDList(idList, s_OwnerInstanceID, false, false, true);
                GUIClip.End(type);
            }
            catch (Exception exception)
            {
                // A window function left through the GUI's own exit ends the
                // pass as quietly as the script's own code would.
                if (!IsGUIExit(exception))
                    throw;
                GUIClip.EndThroughException();
            }
            finally
            {
                Event.current = null;
                Internal_ExitGUI();
                s_InsideGUI = false;
                s_CurrentIDList = null;
            }
        }

        // After an exception out of OnGUI: true when it is (or wraps) the GUI's
        // own early exit, which ends the pass; false leaves logging to the engine.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (!IsGUIExit(exception))
                return false;
            try
            {
                GUIClip.EndThroughException();
            }
            finally
            {
                Internal_ExitGUI();
                s_InsideGUI = false;
                s_CurrentIDList = null;
            }
            return true;
        }

        // The GUI's own exit exception, or one wrapping it.
        internal static bool IsGUIExit(Exception exception)
        {
            return exception is GUIExitException || (exception != null && exception.InnerException is GUIExitException);
        }

        internal static void SelectIDList(IDList idList, int instanceID, bool isWindow, bool isLayout, bool beginPass)
        {
            s_CurrentIDList = idList;
            GUIAutoLayoutState.GetCache(instanceID, isWindow);
            if (beginPass && idList != null)
                idList.BeginOfPass(isLayout);
        }

        // Leaves the running GUI pass at once.
        public static void ExitGUI()
        {
            throw new GUIExitException();
        }

        internal static void EnsureInsideGUICall()
        {
            if (!s_InsideGUI)
                throw new ArgumentException(kOutsideGUIMessage);
        }

        // ------------------------------------------------------------------
        // Control IDs.

        public static int GetControlID(int focus) { return GetControlID(0, focus, s_NoRect); }
        public static int GetControlID(int hint, int focus) { return GetControlID(hint, focus, s_NoRect); }
        public static int GetControlID(GUIControlContent contents, int focus) { return GetControlID(contents.HintHash(), focus, s_NoRect); }
        public static int GetControlID(int focus, Rect position) { return GetControlID(0, focus, position); }
        public static int GetControlID(GUIControlContent contents, int focus, Rect position) { return GetControlID(contents.HintHash(), focus, position); }

        public static int GetControlID(int hint, int focus, Rect position)
        {
            IDList list = s_CurrentIDList;
            if (list == null)
                throw new ArgumentException(kOutsideGUIMessage);
            return list.GetControlID(hint, focus, position);
        }

        internal static void SkipToControlID(int id)
        {
            if (s_CurrentIDList != null)
                s_CurrentIDList.SkipToControlID(id);
        }

        // Called for every ID handed out in a key-down pass.
        internal static void AdvanceTabSearch(int id)
        {
            switch (s_TabState)
            {
                case GUITabSearchState.Searching:
                    if (s_TabFirst == 0)
                        s_TabFirst = id;
                    if (id == s_KeyboardControl)
                        s_TabState = GUITabSearchState.CurrentFound;
                    else
                        s_TabPrevious = id;
                    break;
                case GUITabSearchState.CurrentFound:
                    s_TabNext = id;
                    s_TabState = GUITabSearchState.AfterCurrent;
                    break;
                case GUITabSearchState.AfterCurrent:
                    s_TabLast = id;
                    break;
            }
        }

        internal static void RecordFocusRect(int id, Rect position)
        {
            if (position.x == s_NoRect.x && position.y == s_NoRect.y && position.width == s_NoRect.width &&
                position.height == s_NoRect.height)
                return;
            if (id == s_KeyboardControl)
                s_FocusScrollView = GUI.CurrentScrollView();
            s_FocusRects[id] = position;
        }

        internal static void BeginTabControlSearch()
        {
            s_TabFirst = s_TabPrevious = s_TabNext = s_TabLast = 0;
            s_TabState = GUITabSearchState.Searching;
        }

        internal static void EndTabControlSearch(int direction)
        {
            if (s_TabState == GUITabSearchState.None)
            {
                Debug.LogError("Tab control search ended without having begun; direction " + direction);
                return;
            }
            if (direction != 1 && direction != -1)
                return;
            switch (s_TabState)
            {
                case GUITabSearchState.Searching:
                    s_KeyboardControl = direction == 1 ? s_TabFirst : s_TabLast;
                    break;
                case GUITabSearchState.CurrentFound:
                case GUITabSearchState.AfterCurrent:
                    if (direction == 1)
                        s_KeyboardControl = s_TabState == GUITabSearchState.CurrentFound ? s_TabFirst : s_TabNext;
                    else
                        s_KeyboardControl = s_TabPrevious != 0 ? s_TabPrevious : s_TabLast;
                    break;
                default:
                    Debug.Log("Tab control search in an unknown state " + (int)s_TabState);
                    break;
            }
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }

        // ------------------------------------------------------------------
        // Hot and keyboard control.

        public static int capturedControl { get { return s_HotControl; } set { s_HotControl = value; } }

        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                IGUIFocusListener old = QueryStateObject(typeof(IGUIFocusListener), s_KeyboardControl) as IGUIFocusListener;
                if (old != null)
                    old.OnLostFocus();
                s_KeyboardControl = value;
                SetKeyboardScriptInstanceID(s_OwnerInstanceID);
                IGUIFocusListener gained = QueryStateObject(typeof(IGUIFocusListener), value) as IGUIFocusListener;
                if (gained != null)
                    gained.OnFocus();
            }
        }

        public static int scriptInstanceID { get { return s_OwnerInstanceID; } }

        // ------------------------------------------------------------------
        // Named controls and state objects.

        public static void SetNextControlName(string name) { IDList.s_PendingName = name; }

        public static void FocusNamedControl(string name)
        {
            GUINamedControl named;
            if (name == null || !IDList.s_NamedControls.TryGetValue(name, out named))
                return;
            if (named.controlID == s_KeyboardControl)
                return;
            keyboardControl = named.controlID;
            GUI.FocusWindow(named.windowID);
            SetKeyboardScriptInstanceID(named.scriptInstanceID);
        }

        public static string GetNameOfFocusedControl()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (KeyValuePair<string, GUINamedControl> entry in IDList.s_NamedControls)
                if (entry.Value.controlID == s_KeyboardControl)
                    return entry.Key;
            return "";
        }

        public static object GetStateObject(Type t, int controlID) { return IDList.GetStateObject(t, controlID); }
        public static object QueryStateObject(Type t, int controlID) { return IDList.QueryStateObject(t, controlID); }

        // ------------------------------------------------------------------
        // Focus movement through the current list's focusable controls.

        internal static void MoveKeyboardFocus(int from, bool forward, bool crossScripts)
        {
            List<int> focus = s_CurrentIDList != null ? s_CurrentIDList.m_FocusList : null;
            if (focus == null)
                return;
            int index = from == -1 ? -1 : focus.IndexOf(from);
            if (index < 0)
                index = forward ? -1 : focus.Count;
            int next = forward ? index + 1 : index - 1;
            if (next >= focus.Count)
            {
                if (crossScripts)
                    SetKeyboardDirection(1);
                else if (focus.Count > 0)
                    keyboardControl = focus[0];
            }
            else if (next < 0)
            {
                if (crossScripts)
                    SetKeyboardDirection(-1);
                else if (focus.Count > 0)
                    keyboardControl = focus[focus.Count - 1];
            }
            else
            {
                keyboardControl = focus[next];
            }
        }

        internal static void MoveKeyboardFocus(bool forward)
        {
            int old = s_KeyboardControl;
            MoveKeyboardFocus(old, forward, true);
            Rect rect;
            if (s_KeyboardControl != old && s_FocusScrollView != null && s_FocusRects.TryGetValue(s_KeyboardControl, out rect))
                s_FocusScrollView.ScrollTo(rect);
        }

        internal static void HandleTabKey()
        {
            Event evt = Event.current;
            if (evt == null || evt.rawType != 4 || evt.keyCode != 9 || s_CurrentIDList == null)
                return;
            if (s_CurrentIDList.m_FocusList.Contains(s_KeyboardControl))
                MoveKeyboardFocus(s_KeyboardControl, !evt.shift, false);
        }

        internal static void ClearFocusRects()
        {
            s_FocusRects.Clear();
            s_FocusScrollView = null;
        }

        // ------------------------------------------------------------------
        // Coordinates and the GUI matrix.

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint) + s_ScreenOffset;
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint) - s_ScreenOffset;
        }

        public static void RotateAroundPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 entry = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 unclipped = GUIClip.Unclip(pivotPoint);
            Vector3 p = new Vector3(unclipped.x, unclipped.y, 0f);
            Matrix4x4 around = Matrix4x4.TRS(p, Quaternion.Euler(0f, 0f, angle), Vector3.one) *
                               Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = around * entry;
        }

        public static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 entry = GUI.matrix;
            Vector2 unclipped = GUIClip.Unclip(pivotPoint);
            Vector3 p = new Vector3(unclipped.x, unclipped.y, 0f);
            Matrix4x4 around = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1f)) *
                               Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = around * entry;
        }

        // ------------------------------------------------------------------
        // Skins.

        internal static GUISkin GetDefaultSkin()
        {
            GUISkin skin = LoadSkin(s_SkinMode);
            if (skin != null)
                skin.EnsureStyleCache();
            return skin;
        }

        internal static GUISkin LoadSkin(int skinNumber)
        {
            return Internal_LoadSkin(skinNumber) as GUISkin;
        }

        // ------------------------------------------------------------------
        // Pass-throughs to the native GUI state.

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
