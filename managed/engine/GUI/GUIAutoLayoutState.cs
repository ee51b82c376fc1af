using System;
using System.Collections.Generic;

namespace NivexEngine
{
    // The recorded layout tree of one script or one window: the group that
    // takes the next request, the groups begun and not ended (the root at
    // the bottom) and the fixed areas, which are laid out on their own.
    internal sealed class GUIAutoLayoutCache
    {
        internal GUIAutoLayoutGroup currentGroup;
        internal Stack<GUIAutoLayoutGroup> groupStack;
        internal GUIAutoLayoutGroup floatingGroups;

        internal GUIAutoLayoutCache()
        {
            currentGroup = new GUIAutoLayoutGroup();
            groupStack = new Stack<GUIAutoLayoutGroup>();
            groupStack.Push(currentGroup);
            floatingGroups = new GUIAutoLayoutGroup();
        }

        internal void CopyFrom(GUIAutoLayoutCache other)
        {
            currentGroup = other.currentGroup;
            groupStack = other.groupStack;
            floatingGroups = other.floatingGroups;
        }
    }

    // Automatic layout: the layout event records every rectangle request as
    // an item in a tree of groups, the tree is measured and placed once the
    // script's GUI code has run, and every later event of the same script
    // makes the same requests and receives the placed rectangles in order.
    public sealed class GUIAutoLayoutState
    {
        private const int kLayout = 8;
        private const int kUsed = 12;

        // Groups deeper than this would take the measuring and placing
        // recursion too deep; beginning one more is refused.
        internal const int kMaxOpenGroups = 1000;

        internal static readonly Dictionary<int, GUIAutoLayoutCache> scriptCaches = new Dictionary<int, GUIAutoLayoutCache>();
        internal static readonly Dictionary<int, GUIAutoLayoutCache> windowCaches = new Dictionary<int, GUIAutoLayoutCache>();
        internal static readonly GUIAutoLayoutCache current = new GUIAutoLayoutCache();
        internal static Rect placeholderRect = new Rect(0f, 0f, 1f, 1f);
        internal static readonly GUIStyle s_SpaceStyle = new GUIStyle();

        private GUIAutoLayoutState() {}

        // The style of gaps; it never stretches.
        internal static GUIStyle spaceStyle
        {
            get
            {
                if (s_SpaceStyle.stretchWidth)
                    s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }

        internal static GUIAutoLayoutGroup currentGroup { get { return current.currentGroup; } }

        private static int EventType()
        {
            Event evt = Event.current;
            return evt != null ? evt.rawType : 0;
        }

        // ------------------------------------------------------------------
        // Caches.

        internal static GUIAutoLayoutCache GetCache(int id, bool isWindow)
        {
            Dictionary<int, GUIAutoLayoutCache> table = isWindow ? windowCaches : scriptCaches;
            GUIAutoLayoutCache cache;
            if (!table.TryGetValue(id, out cache))
            {
                cache = new GUIAutoLayoutCache();
                table[id] = cache;
            }
            current.CopyFrom(cache);
            return cache;
        }

        // The window pass keeps the script's selection while it runs the
        // window functions.
        internal static GUIAutoLayoutCache SaveCurrent()
        {
            GUIAutoLayoutCache saved = new GUIAutoLayoutCache();
            saved.CopyFrom(current);
            return saved;
        }

        internal static void RestoreCurrent(GUIAutoLayoutCache saved)
        {
            current.CopyFrom(saved);
        }

        private static void NewRoot(GUIAutoLayoutCache cache, GUIAutoLayoutGroup root)
        {
            cache.currentGroup = root;
            cache.groupStack.Clear();
            cache.groupStack.Push(root);
            cache.floatingGroups = new GUIAutoLayoutGroup();
            current.CopyFrom(cache);
        }

        internal static void Begin(int instanceID)
        {
            GUIAutoLayoutCache cache = GetCache(instanceID, false);
            if (EventType() == kLayout)
                NewRoot(cache, new GUIAutoLayoutGroup());
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIAutoLayoutCache cache = GetCache(windowID, true);
            if (EventType() != kLayout)
                return;
            GUIAutoLayoutGroup root = new GUIAutoLayoutGroup();
            root.style = style ?? GUIStyle.none;
            root.windowId = windowID;
            if (options != null)
                root.ApplyLayoutOptions(options);
            NewRoot(cache, root);
        }

        // ------------------------------------------------------------------
        // Groups and areas.

        internal static GUIAutoLayoutGroup CreateGroup(Type groupClass)
        {
            if (groupClass == null || !typeof(GUIAutoLayoutGroup).IsAssignableFrom(groupClass))
                throw new ArgumentException("A layout group must be made from a layout group class.");
            // The front end's two classes without reflection.
            if (groupClass == typeof(GUIAutoLayoutGroup))
                return new GUIAutoLayoutGroup();
            if (groupClass == typeof(GUIAutoLayoutScrollGroup))
                return new GUIAutoLayoutScrollGroup();
            return (GUIAutoLayoutGroup)Activator.CreateInstance(groupClass, true);
        }

        private static void CheckDepth()
        {
            if (current.groupStack.Count - 1 >= kMaxOpenGroups)
                throw new ArgumentException("A layout group was begun while " + kMaxOpenGroups
                                            + " groups are open; no more than " + kMaxOpenGroups + " may be open at once.");
        }

        private static GUIAutoLayoutGroup ReplayedGroup(GUIAutoLayoutGroup owner)
        {
            GUIAutoLayoutGroup group = owner.GetNext() as GUIAutoLayoutGroup;
            if (group == null)
                throw new ArgumentException("The layout recorded a plain item where this event begins a group, during the "
                                            + Event.TypeName(EventType()) + " event.");
            group.ResetCursor();
            return group;
        }

        private static GUIAutoLayoutGroup Push(GUIAutoLayoutGroup group)
        {
            current.groupStack.Push(group);
            current.currentGroup = group;
            return group;
        }

        internal static GUIAutoLayoutGroup BeginGroup(GUIStyle style, GUIAutoLayoutOption[] options, Type groupClass)
        {
            return BeginIn(current.currentGroup, style, options, groupClass);
        }

        // Makes and records a group in `owner` on the layout and used events,
        // or takes the recorded one, and makes it current.
        private static GUIAutoLayoutGroup BeginIn(GUIAutoLayoutGroup owner, GUIStyle style, GUIAutoLayoutOption[] options, Type groupClass)
        {
            CheckDepth();
            int type = EventType();
            GUIAutoLayoutGroup group;
            if (type == kLayout || type == kUsed)
            {
                group = CreateGroup(groupClass);
                group.style = style ?? GUIStyle.none;
                if (options != null)
                    group.ApplyLayoutOptions(options);
                owner.Add(group);
            }
            else
                group = ReplayedGroup(owner);
            return Push(group);
        }

        internal static void EndGroup(string caller)
        {
            current.groupStack.Pop();
            current.currentGroup = current.groupStack.Peek();
        }

        internal static GUIAutoLayoutGroup BeginAreaGroup(GUIStyle style, Type groupClass)
        {
            return BeginIn(current.floatingGroups, style, null, groupClass);
        }

        internal static GUIAutoLayoutGroup BeginLayoutArea(GUIStyle style, Type groupClass)
        {
            return BeginAreaGroup(style, groupClass);
        }

        // ------------------------------------------------------------------
        // Reservations.

        public static Rect GetRect(GUIControlContent content, GUIStyle style) { return ReserveForContent(content, style, null); }
        public static Rect GetRect(GUIControlContent content, GUIStyle style, params GUIAutoLayoutOption[] options) { return ReserveForContent(content, style, options); }

        public static Rect GetRect(float width, float height) { return AddItem(width, width, height, height, GUIStyle.none, null); }
        public static Rect GetRect(float width, float height, GUIStyle style) { return AddItem(width, width, height, height, style, null); }
        public static Rect GetRect(float width, float height, params GUIAutoLayoutOption[] options) { return AddItem(width, width, height, height, GUIStyle.none, options); }
        public static Rect GetRect(float width, float height, GUIStyle style, params GUIAutoLayoutOption[] options) { return AddItem(width, width, height, height, style, options); }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight) { return AddItem(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null); }
        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style) { return AddItem(minWidth, maxWidth, minHeight, maxHeight, style, null); }
        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, params GUIAutoLayoutOption[] options) { return AddItem(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options); }
        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, params GUIAutoLayoutOption[] options) { return AddItem(minWidth, maxWidth, minHeight, maxHeight, style, options); }

        public static Rect GetAspectRect(float aspect) { return AddAspectItem(aspect, GUIStyle.none, null); }
        public static Rect GetAspectRect(float aspect, GUIStyle style) { return AddAspectItem(aspect, style, null); }
        public static Rect GetAspectRect(float aspect, params GUIAutoLayoutOption[] options) { return AddAspectItem(aspect, GUIStyle.none, options); }
        public static Rect GetAspectRect(float aspect, GUIStyle style, params GUIAutoLayoutOption[] options) { return AddAspectItem(aspect, style, options); }

        internal static Rect ReserveForContent(GUIControlContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIUtility.EnsureInsideGUICall();
            if (style == null)
                style = GUIStyle.none;
            int type = EventType();
            if (type == kLayout)
            {
                if (style.isHeightDependantOnWidth)
                    current.currentGroup.Add(new GUIAutoLayoutContentItem(style, content, options));
                else
                {
                    Vector2 size = style.CalcSize(content);
                    current.currentGroup.Add(new GUIAutoLayoutItem(size.x, size.x, size.y, size.y, style, options));
                }
                return placeholderRect;
            }
            if (type == kUsed)
                return placeholderRect;
            return current.currentGroup.GetNext().placedRect;
        }

        internal static Rect AddItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            int type = EventType();
            if (type == kLayout)
            {
                current.currentGroup.Add(new GUIAutoLayoutItem(minWidth, maxWidth, minHeight, maxHeight, style, options));
                return placeholderRect;
            }
            if (type == kUsed)
                return placeholderRect;
            return current.currentGroup.GetNext().placedRect;
        }

        internal static Rect AddAspectItem(float aspect, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            int type = EventType();
            if (type == kLayout)
            {
                current.currentGroup.Add(new GUIAutoLayoutAspectItem(aspect, options));
                return placeholderRect;
            }
            if (type == kUsed)
                return placeholderRect;
            return current.currentGroup.GetNext().placedRect;
        }

        // The rectangle handed out last in the current group.
        public static Rect GetLastRect()
        {
            int type = EventType();
            if (type == kLayout || type == kUsed)
                return placeholderRect;
            return current.currentGroup.GetLastRect();
        }

        // ------------------------------------------------------------------
        // The layout pass.

        internal static void Layout()
        {
            if (EventType() == kLayout)
                LayoutPass();
        }

        private static float ScreenWidth() { return Screen.width; }
        private static float ScreenHeight() { return Screen.height; }

        internal static void LayoutPass()
        {
            GUIAutoLayoutGroup root = current.currentGroup;
            if (root.windowId == -1)
            {
                root.MeasureWidth();
                root.PlaceHorizontally(0f, Mathf.Min(ScreenWidth(), root.maximumWidth));
                root.MeasureHeight();
                root.PlaceVertically(0f, Mathf.Min(ScreenHeight(), root.maximumHeight));
            }
            else
                LayoutSingleGroup(root);
            LayoutWindows(current.floatingGroups);
        }

        internal static void LayoutWindows(GUIAutoLayoutGroup list)
        {
            foreach (GUIAutoLayoutItem item in list.entries)
                LayoutSingleGroup((GUIAutoLayoutGroup)item);
            list.ResetCursor();
        }

        // Below the minimum gives the minimum, else above the maximum the
        // maximum: a minimum above the maximum wins.
        private static float Limit(float value, float min, float max)
        {
            if (value < min || float.IsNaN(value))
                return min;
            return value > max ? max : value;
        }

        internal static void LayoutSingleGroup(GUIAutoLayoutGroup group)
        {
            if (!group.windowOwned)
            {
                float minWidth = group.minimumWidth, maxWidth = group.maximumWidth;
                group.MeasureWidth();
                group.PlaceHorizontally(group.placedRect.x, Limit(group.maximumWidth, minWidth, maxWidth));
                float minHeight = group.minimumHeight, maxHeight = group.maximumHeight;
                group.MeasureHeight();
                group.PlaceVertically(group.placedRect.y, Limit(group.maximumHeight, minHeight, maxHeight));
                return;
            }
            LayoutWindowGroup(group);
        }

        // A window's root is placed at its record's rectangle within its
        // limits; the record takes the rectangle the layout gave it. A root
        // whose window has no record keeps its own rectangle.
        private static void LayoutWindowGroup(GUIAutoLayoutGroup group)
        {
            GUIWindowRecord record = GUIWindowList.current.Get(group.windowId);
            Rect target = record != null ? record.rect : group.placedRect;
            target.x = GUIAutoLayoutItem.Finite(target.x);
            target.y = GUIAutoLayoutItem.Finite(target.y);
            group.MeasureWidth();
            group.PlaceHorizontally(target.x, Limit(target.width, group.minimumWidth, group.maximumWidth));
            group.MeasureHeight();
            group.PlaceVertically(target.y, Limit(target.height, group.minimumHeight, group.maximumHeight));
            if (record != null && record.rect != group.placedRect)
            {
                record.rect = group.placedRect;
                record.moved = true;
            }
        }

        internal static void LayoutFullScreen()
        {
            GUIAutoLayoutGroup root = current.currentGroup;
            root.MeasureWidth();
            root.PlaceHorizontally(0f, ScreenWidth());
            root.MeasureHeight();
            root.PlaceVertically(0f, ScreenHeight());
            LayoutWindows(current.floatingGroups);
        }

        internal static float LayoutToWidth(float width)
        {
            GUIAutoLayoutGroup root = current.currentGroup;
            if (root == null)
                return 0f;
            if (root.windowId != -1)
            {
                LayoutSingleGroup(root);
                return 0f;
            }
            root.MeasureWidth();
            root.PlaceHorizontally(0f, width);
            root.MeasureHeight();
            root.PlaceVertically(0f, Mathf.Min(ScreenHeight(), root.maximumHeight));
            float height = root.minimumHeight;
            LayoutWindows(current.floatingGroups);
            return height;
        }
    }
}
