using System;
using System.Collections.Generic;

namespace NivexEngine
{
    // The function that fills a window, called with the window's ID.
    public delegate void GUIWindowCallback(int id);

    // One declared in-game window: what its last declaration gave, where it
    // stands in the depth order, and whether a drag moved it.
    internal sealed class GUIWindowRecord : IComparable
    {
        public GUIStyle style;
        // Our own content: every declaration copies into it.
        public GUIControlContent title = new GUIControlContent();
        public GUIWindowCallback func;
        public GUISkin skin;
        // In the coordinates of the window's matrix.
        public Rect rect;
        // Lower is further in front.
        public int depth;
        public int windowID;
        // Declared since the last layout event.
        public bool used;
        // Dragged since the last declaration, which then keeps the dragged rectangle.
        public bool moved;
        // The automatic layout takes the rectangle's size as fixed.
        public bool forceRect;
        public Color color;
        public Color backgroundColor;
        public Color contentColor;
        public Matrix4x4 matrix;
        public int hint;
        public bool enabled;

        // The record whose function is running, null outside window functions.
        internal static GUIWindowRecord current;

        internal const string kHintPrefix = "NivexWindow";

        internal GUIWindowRecord(int windowID)
        {
            this.windowID = windowID;
            hint = GUI.StringHash(kHintPrefix + windowID.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }

        public int CompareTo(object other)
        {
            return depth - ((GUIWindowRecord)other).depth;
        }

        // Runs the window function inside the window's clip; the clip, the
        // keyboard-focus display and the current record come back even when
        // the function throws.
        internal void Do()
        {
            GUIUtility.GetControlID(hint, 2);
            current = this;
            Event evt = Event.current;
            GUIClip.Push(evt, evt.rawType, rect, Vector2.zero, Vector2.zero, false);
            GUIStyle.s_ShowKeyboardFocus = windowID == GUI.s_FocusedWindowID;
            try
            {
                func(windowID);
            }
            finally
            {
                GUIStyle.s_ShowKeyboardFocus = true;
                GUIClip.Pop(evt, evt.rawType);
                current = null;
            }
        }

        // The GUI state of the declaration, for the window function.
        internal void SetupGUIValues()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }
    }

    // The windows of one window pass, by window ID.
    internal sealed class GUIWindowList
    {
        public Dictionary<int, GUIWindowRecord> windows = new Dictionary<int, GUIWindowRecord>();

        // The list the window functions of this pass use.
        internal static GUIWindowList current = new GUIWindowList();
        // The lists of list IDs other than 0.
        internal static Dictionary<int, GUIWindowList> s_Lists = new Dictionary<int, GUIWindowList>();

        internal GUIWindowRecord Get(int windowID)
        {
            GUIWindowRecord record;
            if (windows.TryGetValue(windowID, out record))
                return record;
            Debug.LogError("There is no GUI window with the ID " + windowID);
            return null;
        }

        internal GUIWindowRecord Find(int windowID)
        {
            GUIWindowRecord record;
            return windows.TryGetValue(windowID, out record) ? record : null;
        }
    }

    // Where a drag of a window began.
    internal sealed class GUIWindowDragState
    {
        public Vector2 dragOffset;
        public Rect dragStartRect;
    }

    // In-game windows: declared by scripts, run by the window pass around the
    // scripts' passes, ordered by depth, focused by a press and dragged by
    // their handles.
    public partial class GUI
    {
        internal static GUIWindowList s_MainWindowList;
        internal static bool s_WindowOrderChanged;
        // Drag handles keep their state apart from the controls' state objects,
        // under the handle's own ID.
        internal static Dictionary<int, GUIWindowDragState> s_DragStates = new Dictionary<int, GUIWindowDragState>();

        internal const string kDragOutsideWindowMessage = "GUI.MakeWindowDraggable can only be called from inside a window function";

        // The ID of the window whose function runs, -1 outside windows.
        internal static int currentWindowID
        {
            get { return GUIWindowRecord.current != null ? GUIWindowRecord.current.windowID : -1; }
        }

        // ------------------------------------------------------------------
        // Declaration.

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, string text)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.TempText(text), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.TempImage(image), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, GUIControlContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.TempText(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.TempImage(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, GUIWindowCallback func, GUIControlContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        // Records the window for the window pass and returns the rectangle to
        // use now: a dragged window reports its new rectangle once.
        internal static Rect DoWindow(int id, Rect clientRect, GUIWindowCallback func, GUIControlContent title, GUIStyle style, bool forceRect)
        {
            GUIUtility.EnsureInsideGUICall();
            if (func == null)
                throw new ArgumentNullException("func", "A GUI window needs a window function");
            if (style == null)
                style = GUIStyle.none;
            GUIWindowList list = GUIWindowList.current;
            GUIWindowRecord record = list.Find(id);
            if (record == null)
            {
                record = new GUIWindowRecord(id);
                record.depth = list.windows.Count;
                list.windows[id] = record;
                s_WindowOrderChanged = true;
            }
            if (!record.moved)
                record.rect = clientRect;
            record.moved = false;
            record.style = style;
            record.title.text = title.text;
            record.title.image = title.image;
            record.title.tooltip = title.tooltip;
            record.func = func;
            record.used = true;
            record.enabled = enabled;
            record.color = s_Color;
            record.backgroundColor = s_BackgroundColor;
            record.contentColor = s_ContentColor;
            record.matrix = matrix;
            record.skin = s_Skin;
            record.forceRect = forceRect;
            return record.rect;
        }

        // ------------------------------------------------------------------
        // Order, focus and dragging.

        public static void MakeWindowDraggable() { MakeWindowDraggable(new Rect(0f, 0f, 10000f, 10000f)); }

        // Makes the part of the running window (in its own coordinates) a
        // handle that drags the window.
        public static void MakeWindowDraggable(Rect position)
        {
            GUIUtility.EnsureInsideGUICall();
            GUIWindowRecord record = GUIWindowRecord.current;
            int id = GUIUtility.GetControlID(0, 2);
            if (record == null)
            {
                Debug.LogError(kDragOutsideWindowMessage);
                return;
            }
            GUIWindowDragState drag;
            if (!s_DragStates.TryGetValue(id, out drag))
                s_DragStates[id] = drag = new GUIWindowDragState();
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case 0:
                    if (position.Contains(evt.mousePosition) && GUIUtility.s_HotControl == 0)
                    {
                        GUIUtility.capturedControl = id;
                        evt.Use();
                        Vector3 corner = record.matrix.MultiplyPoint(new Vector3(record.rect.x, record.rect.y, 0f));
                        drag.dragOffset = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                        drag.dragStartRect = record.rect;
                    }
                    break;
                case 1:
                    if (GUIUtility.s_HotControl == id)
                    {
                        GUIUtility.capturedControl = 0;
                        evt.Use();
                    }
                    break;
                case 3:
                    if (GUIUtility.s_HotControl == id)
                    {
                        Vector2 target = GUIClip.GetAbsoluteMousePosition() - drag.dragOffset;
                        Vector3 p = record.matrix.inverse.MultiplyPoint(new Vector3(target.x, target.y, 0f));
                        record.rect = new Rect(p.x, p.y, drag.dragStartRect.width, drag.dragStartRect.height);
                        record.moved = true;
                        evt.Use();
                    }
                    break;
            }
        }

        // Puts the window in front of all from the next press on.
        public static void RaiseWindow(int windowID) { SetWindowDepth(windowID, -1); }

        // Puts the window behind all from the next press on.
        public static void LowerWindow(int windowID) { SetWindowDepth(windowID, 10000); }

        static void SetWindowDepth(int windowID, int depth)
        {
            GUIUtility.EnsureInsideGUICall();
            GUIWindowRecord record = GUIWindowList.current.Get(windowID);
            if (record == null)
                return;
            record.depth = depth;
            s_WindowOrderChanged = true;
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.EnsureInsideGUICall();
            s_FocusedWindowID = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.EnsureInsideGUICall();
            s_FocusedWindowID = -1;
        }

        // The current list's windows, front first. Equal depths (a new window
        // can meet a gap left by a closed one) keep their declaration order.
        internal static List<GUIWindowRecord> WindowsByDepth()
        {
            List<GUIWindowRecord> sorted = new List<GUIWindowRecord>(GUIWindowList.current.windows.Values);
            for (int i = 1; i < sorted.Count; i++)
            {
                GUIWindowRecord r = sorted[i];
                int j = i - 1;
                for (; j >= 0 && sorted[j].CompareTo(r) > 0; j--)
                    sorted[j + 1] = sorted[j];
                sorted[j + 1] = r;
            }
            return sorted;
        }

        // The front-most window under the mouse; GUI.matrix is left at the
        // last window's matrix tried.
        internal static GUIWindowRecord WindowAtMouse()
        {
            foreach (GUIWindowRecord record in WindowsByDepth())
            {
                matrix = record.matrix;
                if (record.rect.Contains(Event.current.mousePosition))
                    return record;
            }
            return null;
        }

        // ------------------------------------------------------------------
        // The window pass.

        // Input and layout events: the windows' part runs before the scripts.
        // The skin mode is not used.
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int listID)
        {
            object layout = SaveWindowLayoutState();
            GUIWindowList list = SelectWindowList(listID);
            GUIWindowRecord target = null;
            Matrix4x4 savedMatrix = matrix;
            Event current = Event.current;
            int type = current.type;
            switch (type)
            {
                case 8:
                    foreach (GUIWindowRecord record in list.windows.Values)
                        record.used = false;
                    break;
                case 0:
                    s_FocusedWindowID = -1;
                    foreach (GUIWindowRecord record in WindowsByDepth())
                    {
                        matrix = record.matrix;
                        if (record.rect.Contains(current.mousePosition))
                        {
                            // A press in a window is the GUI's, taken or not.
                            GUIUtility.mouseUsed = true;
                            s_FocusedWindowID = record.windowID;
                            target = record;
                            record.depth = -1;
                            break;
                        }
                    }
                    if (target != null || s_WindowOrderChanged)
                    {
                        List<GUIWindowRecord> ordered = WindowsByDepth();
                        for (int i = 0; i < ordered.Count; i++)
                            ordered[i].depth = i;
                        s_WindowOrderChanged = false;
                    }
                    break;
                case 1:
                case 3:
                    target = GUIUtility.s_HotControl == 0 ? WindowAtMouse() : list.Find(s_FocusedWindowID);
                    break;
                case 9:
                case 10:
                case 15:
                    target = WindowAtMouse();
                    break;
                case 7:
                    return;
                default:
                    target = list.Find(s_FocusedWindowID);
                    break;
            }
            try
            {
                if (target != null)
                {
                    target.SetupGUIValues();
                    IDList remembered = GUIUtility.s_CurrentIDList;
                    bool isLayout = type == 8;
                    GUIUtility.SelectIDList(idList, target.windowID, true, isLayout, true);
                    try
                    {
                        target.Do();
                    }
                    finally
                    {
                        GUIUtility.SelectIDList(remembered, 0, false, isLayout, false);
                    }
                    GUIUtility.SetDidGUIWindowsEatLastEvent(true);
                }
            }
            catch (Exception exception)
            {
                // The GUI's own exit ends the windows' part quietly.
                if (!GUIUtility.IsGUIExit(exception))
                    throw;
            }
            finally
            {
                matrix = savedMatrix;
                RestoreWindowLayoutState(layout);
            }
        }

        static GUIWindowList SelectWindowList(int listID)
        {
            GUIWindowList list;
            if (listID == 0)
            {
                if (s_MainWindowList == null)
                    s_MainWindowList = new GUIWindowList();
                list = s_MainWindowList;
            }
            else if (!GUIWindowList.s_Lists.TryGetValue(listID, out list))
            {
                list = new GUIWindowList();
                GUIWindowList.s_Lists[listID] = list;
            }
            GUIWindowList.current = list;
            return list;
        }

        // Layout and repaint: run at the end of one script's pass. The layout
        // event lays the windows out and forgets the undeclared ones; the
        // repaint draws them back to front.
        internal static void EndWindows(IDList idList)
        {
            object layout = SaveWindowLayoutState();
            try
            {
                ResetToDefaults();
                GUIWindowList list = GUIWindowList.current;
                Event evt = Event.current;
                IDList remembered = GUIUtility.s_CurrentIDList;
                switch (evt.type)
                {
                    case 8:
                    {
                        Dictionary<int, GUIWindowRecord> declared = new Dictionary<int, GUIWindowRecord>();
                        foreach (GUIWindowRecord record in new List<GUIWindowRecord>(list.windows.Values))
                        {
                            if (!record.used)
                                continue;
                            BeginWindowLayout(record);
                            record.SetupGUIValues();
                            GUIUtility.SelectIDList(idList, record.windowID, true, true, true);
                            record.Do();
                            WindowLayoutPass();
                            declared[record.windowID] = record;
                        }
                        GUIUtility.SelectIDList(remembered, 0, false, true, false);
                        list.windows = declared;
                        break;
                    }
                    case 7:
                    {
                        List<GUIWindowRecord> backToFront = WindowsByDepth();
                        backToFront.Reverse();
                        foreach (GUIWindowRecord record in backToFront)
                        {
                            record.SetupGUIValues();
                            bool inside = record.rect.Contains(evt.mousePosition);
                            if (!ReferenceEquals(record.style, GUIStyle.none))
                                record.style.Draw(record.rect, record.title, inside, false, record.windowID == s_FocusedWindowID, false);
                            if (inside)
                                GUIUtility.mouseUsed = true;
                            GUIUtility.SelectIDList(idList, record.windowID, true, false, true);
                            record.Do();
                        }
                        GUIUtility.SelectIDList(remembered, 0, false, false, false);
                        break;
                    }
                }
            }
            finally
            {
                RestoreWindowLayoutState(layout);
            }
        }

        // ------------------------------------------------------------------
        // What the window pass asks of the automatic layout.

        static object SaveWindowLayoutState() { return GUIAutoLayoutState.SaveCurrent(); }
        static void RestoreWindowLayoutState(object saved) { GUIAutoLayoutState.RestoreCurrent((GUIAutoLayoutCache)saved); }

        // A declared window's layout starts from its present size.
        static void BeginWindowLayout(GUIWindowRecord record)
        {
            GUIAutoLayoutOption[] options = null;
            if (record.forceRect)
                options = new GUIAutoLayoutOption[] { GUIAutoLayout.WidthOption(record.rect.width), GUIAutoLayout.HeightOption(record.rect.height) };
            GUIAutoLayoutState.BeginWindow(record.windowID, record.style, options);
        }

        static void WindowLayoutPass() { GUIAutoLayoutState.LayoutPass(); }
    }
}
