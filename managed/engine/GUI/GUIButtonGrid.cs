namespace NivexEngine
{
    // Toolbars (one row, segment styles found by name) and button grids.
    public partial class GUI
    {
        // Name suffixes of a toolbar's first, middle and last segment styles.
        internal const string kFirstSegment = "left";
        internal const string kMiddleSegment = "mid";
        internal const string kLastSegment = "right";

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIControlContent.Temp(texts), skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIControlContent.Temp(images), skin.button); }
        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents) { return Toolbar(position, selected, contents, skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIControlContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIControlContent.Temp(images), style); }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindSegmentStyles(ref style, out first, out middle, out last, kFirstSegment, kMiddleSegment, kLastSegment);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int ButtonGrid(Rect position, int selected, string[] texts, int xCount) { return ButtonGrid(position, selected, GUIControlContent.Temp(texts), xCount, null); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int xCount) { return ButtonGrid(position, selected, GUIControlContent.Temp(images), xCount, null); }
        public static int ButtonGrid(Rect position, int selected, GUIControlContent[] contents, int xCount) { return ButtonGrid(position, selected, contents, xCount, null); }
        public static int ButtonGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return ButtonGrid(position, selected, GUIControlContent.Temp(texts), xCount, style); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return ButtonGrid(position, selected, GUIControlContent.Temp(images), xCount, style); }

        public static int ButtonGrid(Rect position, int selected, GUIControlContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        internal static void FindSegmentStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle, out GUIStyle last,
                                               string firstSuffix, string middleSuffix, string lastSuffix)
        {
            if (style == null)
                style = skin.button;
            GUISkin current = GUISkin.current;
            string n = style.name;
            middle = current != null ? current.FindStyleByName(n + middleSuffix) : null;
            if (middle == null)
                middle = style;
            first = current != null ? current.FindStyleByName(n + firstSuffix) : null;
            if (first == null)
                first = middle;
            last = current != null ? current.FindStyleByName(n + lastSuffix) : null;
            if (last == null)
                last = middle;
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIControlContent[] contents, int columns,
                                         GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.EnsureInsideGUICall();
            int count = contents.Length;
            if (count == 0)
                return selected;
            if (columns < 1)
            {
                Debug.LogError("A button grid needs at least one column; it was given " + columns);
                return selected;
            }
            int id = GUIUtility.GetControlID(s_ButtonGridHint, 0, position);
            int rows = count / columns + (count % columns != 0 ? 1 : 0);
            float hSpacing = ButtonGridHorizontalSpacing(columns, style, first, middle, last);
            float vSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = style.fixedWidth != 0f ? style.fixedWidth : (position.width - hSpacing) / columns;
            float cellHeight = style.fixedHeight != 0f ? style.fixedHeight : (position.height - vSpacing) / rows;
            Event evt = Event.current;
            bool holds = GUIUtility.s_HotControl == id;
            switch (evt.GetTypeForControl(id))
            {
                case 0:
                    if (position.Contains(evt.mousePosition))
                    {
                        Rect[] cells = ButtonGridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last);
                        if (ButtonGridCellAt(cells, evt.mousePosition, true) != -1)
                        {
                            GUIUtility.s_HotControl = id;
                            evt.Use();
                        }
                    }
                    break;
                case 3:
                    if (holds)
                        evt.Use();
                    break;
                case 1:
                    if (holds)
                    {
                        GUIUtility.s_HotControl = 0;
                        evt.Use();
                        Rect[] cells = ButtonGridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last);
                        s_Changed = true;
                        return ButtonGridCellAt(cells, evt.mousePosition, true);
                    }
                    break;
                case 7:
                    RepaintButtonGrid(evt, id, position, selected, contents, columns, cellWidth, cellHeight, style, first, middle, last);
                    break;
            }
            return selected;
        }

        private static void RepaintButtonGrid(Event evt, int id, Rect position, int selected, GUIControlContent[] contents, int columns,
                                              float cellWidth, float cellHeight, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            int count = contents.Length;
            GUIClip.Push(evt, 7, position, Vector2.zero, Vector2.zero, false);
            try
            {
                Rect local = new Rect(0f, 0f, position.width, position.height);
                bool holds = GUIUtility.s_HotControl == id;
                Rect[] cells = ButtonGridCellRects(local, count, columns, cellWidth, cellHeight, style, first, middle, last);
                Vector2 mouse = evt.mousePosition;
                int hover = ButtonGridCellAt(cells, mouse, holds);
                if (local.Contains(mouse))
                    GUIUtility.mouseUsed = true;
                bool hoverAllowed = (GUIClip.enabled || holds) && (holds || GUIUtility.s_HotControl == 0);
                bool active = holds && s_Enabled;
                GUIRepaintLog.s_DrawsPressable = true;
                for (int i = 0; i < count; i++)
                {
                    if (i == selected)
                        continue;
                    CellStyle(i, count, style, first, middle, last).Draw(cells[i], contents[i], i == hover && hoverAllowed, active, false, false);
                }
                if (selected > -1 && selected < count)
                {
                    bool selectedActive = holds || (selected == hover && GUIUtility.s_HotControl == 0);
                    CellStyle(selected, count, style, first, middle, last).Draw(cells[selected], contents[selected],
                                                                               selected == hover && hoverAllowed, selectedActive, true, false);
                }
            }
            finally
            {
                GUIRepaintLog.s_DrawsPressable = false;
                GUIClip.Pop(evt, 7);
            }
        }

        private static GUIStyle CellStyle(int i, int count, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (count == 1)
                return style;
            if (i == count - 1)
                return last;
            return i == 0 ? first : middle;
        }

        internal static int ButtonGridHorizontalSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Mathf.Max(first.margin.right, last.margin.left);
            int inner = Mathf.Max(middle.margin.left, middle.margin.right);
            return Mathf.Max(first.margin.right, middle.margin.left) + Mathf.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }

        internal static Rect[] ButtonGridCellRects(Rect position, int count, int columns, float cellWidth, float cellHeight,
                                                   GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            Rect[] cells = new Rect[count];
            float x = position.x;
            float y = position.y;
            int column = 0;
            GUIStyle current = count > 1 ? first : style;
            for (int i = 0; i < count; i++)
            {
                float left = Mathf.Round(x);
                cells[i] = new Rect(left, y, Mathf.Round(x + cellWidth) - left, cellHeight);
                GUIStyle next = i == count - 2 ? last : middle;
                x += cellWidth + Mathf.Max(current.margin.right, next.margin.left);
                current = next;
                if (++column == columns)
                {
                    column = 0;
                    y += cellHeight + Mathf.Max(style.margin.top, style.margin.bottom);
                    x = position.x;
                }
            }
            return cells;
        }

        internal static int ButtonGridCellAt(Rect[] cells, Vector2 point, bool findNearest)
        {
            for (int i = 0; i < cells.Length; i++)
                if (cells[i].Contains(point))
                    return i;
            if (!findNearest)
                return -1;
            int best = -1;
            float bestDistance = 10000000f;
            for (int i = 0; i < cells.Length; i++)
            {
                Rect r = cells[i];
                Vector2 closest = new Vector2(Mathf.Clamp(point.x, r.x, r.x + r.width), Mathf.Clamp(point.y, r.y, r.y + r.height));
                Vector2 d = point - closest;
                float distance = d.x * d.x + d.y * d.y;
                if (distance < bestDistance)
                {
                    best = i;
                    bestDistance = distance;
                }
            }
            return best;
        }
    }
}
