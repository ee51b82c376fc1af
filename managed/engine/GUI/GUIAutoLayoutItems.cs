using System;
using System.Collections.Generic;
using System.Text;

namespace NivexEngine
{
    // What a layout option constrains.
    internal enum GUIAutoLayoutOptionKind
    {
        Width = 0,
        Height = 1,
        MinimumWidth = 2,
        MaximumWidth = 3,
        MinimumHeight = 4,
        MaximumHeight = 5,
        WidthStretch = 6,
        HeightStretch = 7,
        ChildSpacing = 13,
    }

    // One constraint on a laid-out item: a kind and its value (a boxed float
    // for the sizes, a boxed int for the stretch weights and child spacing).
    public sealed class GUIAutoLayoutOption
    {
        internal int kind;
        internal object value;

        internal GUIAutoLayoutOption(int kind, object value)
        {
            this.kind = kind;
            this.value = value;
        }
    }

    // A recorded rectangle request: size limits, stretch weights and a style.
    // The layout pass measures and places a tree of these in four steps:
    // widths, horizontal placement, heights, vertical placement.
    internal class GUIAutoLayoutItem
    {
        internal float minimumWidth;
        internal float maximumWidth;
        internal float minimumHeight;
        internal float maximumHeight;
        internal Rect placedRect = new Rect(0f, 0f, 0f, 0f);
        internal int widthStretch;
        internal int heightStretch;
        private GUIStyle m_Style = GUIStyle.none;

        internal static Rect placeholderRect = new Rect(0f, 0f, 1f, 1f);
        internal static int debugIndent;

        // Sizes from scripts are kept finite and not negative, so a NaN or a
        // huge value cannot spread through the sums of a group.
        internal const float kLargestSize = 1000000f;

        internal static float Sane(float v)
        {
            if (!(v > 0f))
                return 0f;
            return v > kLargestSize ? kLargestSize : v;
        }

        // A position from a script: NaN and the infinities become 0.
        internal static float Finite(float v)
        {
            return float.IsNaN(v) || float.IsInfinity(v) ? 0f : v;
        }

        internal static int AddWeights(int a, int b)
        {
            long sum = (long)a + b;
            return sum > int.MaxValue ? int.MaxValue : (sum < 0 ? 0 : (int)sum);
        }

        internal GUIAutoLayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            minimumWidth = Sane(minWidth);
            maximumWidth = Sane(maxWidth);
            minimumHeight = Sane(minHeight);
            maximumHeight = Sane(maxHeight);
            this.style = style ?? GUIStyle.none;
        }

        internal GUIAutoLayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUIAutoLayoutOption[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyLayoutOptions(options);
        }

        internal GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                TakeStyleSettings(value);
            }
        }

        internal bool IsGap { get { return ReferenceEquals(m_Style, GUIAutoLayoutState.s_SpaceStyle); } }

        internal virtual void ApplyLayoutOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUIAutoLayoutOption option in options)
            {
                if (option == null)
                    continue;
                switch (option.kind)
                {
                    case 0:
                        minimumWidth = maximumWidth = Sane((float)option.value);
                        widthStretch = 0;
                        break;
                    case 1:
                        minimumHeight = maximumHeight = Sane((float)option.value);
                        heightStretch = 0;
                        break;
                    case 2:
                        minimumWidth = Sane((float)option.value);
                        if (maximumWidth < minimumWidth)
                            maximumWidth = minimumWidth;
                        break;
                    case 3:
                        maximumWidth = Sane((float)option.value);
                        if (minimumWidth > maximumWidth)
                            minimumWidth = maximumWidth;
                        widthStretch = 0;
                        break;
                    case 4:
                        minimumHeight = Sane((float)option.value);
                        if (maximumHeight < minimumHeight)
                            maximumHeight = minimumHeight;
                        break;
                    case 5:
                        maximumHeight = Sane((float)option.value);
                        if (minimumHeight > maximumHeight)
                            minimumHeight = maximumHeight;
                        heightStretch = 0;
                        break;
                    case 6:
                        widthStretch = Math.Max(0, (int)option.value);
                        break;
                    case 7:
                        heightStretch = Math.Max(0, (int)option.value);
                        break;
                }
            }
            if (maximumWidth != 0f && maximumWidth < minimumWidth)
                maximumWidth = minimumWidth;
            if (maximumHeight != 0f && maximumHeight < minimumHeight)
                maximumHeight = minimumHeight;
        }

        internal virtual void TakeStyleSettings(GUIStyle s)
        {
            widthStretch = s.fixedWidth == 0f && s.stretchWidth ? 1 : 0;
            heightStretch = s.fixedHeight == 0f && s.stretchHeight ? 1 : 0;
            m_Style = s;
        }

        internal virtual void PlaceVertically(float y, float height)
        {
            placedRect.y = y;
            placedRect.height = height;
        }

        internal virtual void PlaceHorizontally(float x, float width)
        {
            placedRect.x = x;
            placedRect.width = width;
        }

        internal virtual void MeasureHeight() {}
        internal virtual void MeasureWidth() {}

        internal virtual GUIEdgeOffsets styleMargin { get { return m_Style.margin; } }

        protected static string Indent()
        {
            return new string(' ', debugIndent);
        }

        public override string ToString()
        {
            string name = m_Style != null ? m_Style.name : "none";
            return Indent() + string.Format("{0}{1} x {2}..{3} y {4}..{5}", string.IsNullOrEmpty(name) ? "" : name + " ", GetType().Name,
                                            placedRect.x, placedRect.xMax, placedRect.y, placedRect.yMax)
                   + "  width " + minimumWidth + "-" + maximumWidth + (widthStretch != 0 ? "+" : "")
                   + ", height " + minimumHeight + "-" + maximumHeight + (heightStretch != 0 ? "+" : "");
        }
    }

    // An ordered list of items arranged as a column (top to bottom) or a
    // row (left to right), with the group style's padding around them.
    internal class GUIAutoLayoutGroup : GUIAutoLayoutItem
    {
        internal List<GUIAutoLayoutItem> entries = new List<GUIAutoLayoutItem>();
        internal GUIEdgeOffsets ownMargin = new GUIEdgeOffsets();
        internal bool vertical = true;
        internal bool placeAtOrigin;
        internal bool windowOwned;
        internal int windowId = -1;
        internal int readIndex;
        internal float spacing;
        internal int stretchSumX = 100;
        internal int stretchSumY = 100;
        internal bool heightOptionGiven;
        internal bool widthOptionGiven;
        internal float childMinimumWidth = 100f;
        internal float childMaximumWidth = 100f;
        internal float childMinimumHeight = 100f;
        internal float childMaximumHeight = 100f;

        public GUIAutoLayoutGroup() : base(0f, 0f, 0f, 0f, GUIStyle.none) {}

        internal GUIAutoLayoutGroup(GUIStyle style, GUIAutoLayoutOption[] options) : base(0f, 0f, 0f, 0f, style)
        {
            if (options != null)
                ApplyLayoutOptions(options);
            TakeMargin(this.style);
        }

        private void TakeMargin(GUIStyle s)
        {
            GUIEdgeOffsets m = s.margin;
            ownMargin.left = m.left;
            ownMargin.right = m.right;
            ownMargin.top = m.top;
            ownMargin.bottom = m.bottom;
        }

        internal override void TakeStyleSettings(GUIStyle s)
        {
            base.TakeStyleSettings(s);
            TakeMargin(s);
        }

        internal override GUIEdgeOffsets styleMargin { get { return ownMargin; } }

        internal override void ApplyLayoutOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyLayoutOptions(options);
            foreach (GUIAutoLayoutOption option in options)
            {
                if (option == null)
                    continue;
                switch (option.kind)
                {
                    case 0: case 2: case 3: widthOptionGiven = true; break;
                    case 1: case 4: case 5: heightOptionGiven = true; break;
                    case 13: spacing = Sane((int)option.value); break;
                }
            }
        }

        internal void Add(GUIAutoLayoutItem item) { entries.Add(item); }
        internal void ResetCursor() { readIndex = 0; }

        internal GUIAutoLayoutItem GetNext()
        {
            if (readIndex < entries.Count)
                return entries[readIndex++];
            throw new ArgumentException(ReplayMessage() + " Every event must make the requests of the layout event, in the same order.");
        }

        private string ReplayMessage()
        {
            Event evt = Event.current;
            return "The layout has no item " + readIndex + " in a group that recorded " + entries.Count
                   + " items, asked for during the " + Event.TypeName(evt != null ? evt.rawType : -1) + " event.";
        }

        internal Rect GetLastRect()
        {
            if (readIndex == 0)
            {
                Debug.LogError("No layout rectangle was handed out yet in this group, so there is no last one.");
                return placeholderRect;
            }
            if (readIndex > entries.Count)
            {
                Debug.LogError(ReplayMessage());
                return placeholderRect;
            }
            return entries[readIndex - 1].placedRect;
        }

        private static bool IsNone(GUIStyle s) { return ReferenceEquals(s, GUIStyle.none); }

        internal override void MeasureWidth() { Measure(true); }
        internal override void MeasureHeight() { Measure(false); }

        // The limits of an item in one direction.
        private static float MinimumOf(GUIAutoLayoutItem item, bool horizontal) { return horizontal ? item.minimumWidth : item.minimumHeight; }
        private static float MaximumOf(GUIAutoLayoutItem item, bool horizontal) { return horizontal ? item.maximumWidth : item.maximumHeight; }
        private static int StretchOf(GUIAutoLayoutItem item, bool horizontal) { return horizontal ? item.widthStretch : item.heightStretch; }

        // Measures the group in one direction from its items: along the
        // group's direction their sizes add up with spacing and the larger of
        // two neighbouring margins between them; across it the largest item
        // counts. The outer margins become padding (with a style, or with an
        // option for the other direction) or the group's own margin.
        private void Measure(bool horizontal)
        {
            GUIEdgeOffsets padding = style.padding;
            float padBefore = horizontal ? padding.left : padding.top;
            float padAfter = horizontal ? padding.right : padding.bottom;
            if (entries.Count == 0)
            {
                if (horizontal)
                    minimumWidth = maximumWidth = padBefore + padAfter;
                else
                    minimumHeight = maximumHeight = padBefore + padAfter;
                return;
            }
            float childMin = 0f, childMax = 0f;
            int stretchSum = 0;
            float marginBefore = 0f, marginAfter = 0f;
            bool first = true;
            if (horizontal == vertical)
            {
                // Across the group: widths count their margins, heights not.
                for (int index = 0; index < entries.Count; index++)
                {
                    GUIAutoLayoutItem item = entries[index];
                    if (horizontal)
                        item.MeasureWidth();
                    else
                        item.MeasureHeight();
                    if (!item.IsGap)
                    {
                        GUIEdgeOffsets m = item.styleMargin;
                        float before = horizontal ? m.left : m.top;
                        float after = horizontal ? m.right : m.bottom;
                        if (first)
                        {
                            marginBefore = before;
                            marginAfter = after;
                            first = false;
                        }
                        else
                        {
                            marginBefore = Mathf.Min(marginBefore, before);
                            marginAfter = Mathf.Min(marginAfter, after);
                        }
                        float margins = horizontal ? before + after : 0f;
                        childMin = Mathf.Max(MinimumOf(item, horizontal) + margins, childMin);
                        childMax = Mathf.Max(MaximumOf(item, horizontal) + margins, childMax);
                    }
                    stretchSum = AddWeights(stretchSum, StretchOf(item, horizontal));
                }
                if (horizontal)
                {
                    childMin -= marginBefore + marginAfter;
                    childMax -= marginBefore + marginAfter;
                }
            }
            else
            {
                float lastMargin = 0f;
                for (int index = 0; index < entries.Count; index++)
                {
                    GUIAutoLayoutItem item = entries[index];
                    if (horizontal)
                        item.MeasureWidth();
                    else
                        item.MeasureHeight();
                    if (!item.IsGap)
                    {
                        GUIEdgeOffsets m = item.styleMargin;
                        float gap = first ? 0f : Mathf.Max(lastMargin, horizontal ? m.left : m.top);
                        first = false;
                        childMin += MinimumOf(item, horizontal) + spacing + gap;
                        childMax += MaximumOf(item, horizontal) + spacing + gap;
                        lastMargin = horizontal ? m.right : m.bottom;
                    }
                    else
                    {
                        childMin += MinimumOf(item, horizontal);
                        childMax += MaximumOf(item, horizontal);
                    }
                    stretchSum = AddWeights(stretchSum, StretchOf(item, horizontal));
                }
                childMin -= spacing;
                childMax -= spacing;
                GUIEdgeOffsets firstMargin = entries[0].styleMargin;
                marginBefore = horizontal ? firstMargin.left : firstMargin.top;
                marginAfter = lastMargin;
            }
            float padStart, padEnd;
            if (!IsNone(style) || (horizontal ? heightOptionGiven : widthOptionGiven))
            {
                padStart = Mathf.Max(padBefore, marginBefore);
                padEnd = Mathf.Max(padAfter, marginAfter);
            }
            else
            {
                if (horizontal)
                {
                    ownMargin.left = (int)marginBefore;
                    ownMargin.right = (int)marginAfter;
                }
                else
                {
                    ownMargin.top = (int)marginBefore;
                    ownMargin.bottom = (int)marginAfter;
                }
                padStart = padEnd = 0f;
            }
            float minimum = Mathf.Max(horizontal ? minimumWidth : minimumHeight, childMin + padStart + padEnd);
            float maximum = horizontal ? maximumWidth : maximumHeight;
            int stretch = horizontal ? widthStretch : heightStretch;
            if (maximum == 0f)
            {
                bool styleStretches = horizontal ? style.stretchWidth : style.stretchHeight;
                stretch = AddWeights(stretch, AddWeights(stretchSum, styleStretches ? 1 : 0));
                maximum = childMax + padStart + padEnd;
            }
            else
                stretch = 0;
            maximum = Mathf.Max(maximum, minimum);
            float fixedSize = horizontal ? style.fixedWidth : style.fixedHeight;
            if (fixedSize != 0f)
            {
                minimum = maximum = fixedSize;
                stretch = 0;
            }
            if (horizontal)
            {
                childMinimumWidth = childMin;
                childMaximumWidth = childMax;
                stretchSumX = stretchSum;
                minimumWidth = minimum;
                maximumWidth = maximum;
                widthStretch = stretch;
            }
            else
            {
                childMinimumHeight = childMin;
                childMaximumHeight = childMax;
                stretchSumY = stretchSum;
                minimumHeight = minimum;
                maximumHeight = maximum;
                heightStretch = stretch;
            }
        }

        internal override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            if (placeAtOrigin)
                x = 0f;
            GUIEdgeOffsets padding = style.padding;
            if (vertical)
                SpanAcross(true, x, width, padding);
            else
                Distribute(true, x, width, padding);
        }

        internal override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            if (entries.Count == 0)
                return;
            if (placeAtOrigin)
                y = 0f;
            GUIEdgeOffsets padding = style.padding;
            if (vertical)
                Distribute(false, y, height, padding);
            else
                SpanAcross(false, y, height, padding);
        }

        // Every item takes the whole extent across the group's direction,
        // less margins or padding; nothing is rounded.
        private void SpanAcross(bool horizontal, float start, float extent, GUIEdgeOffsets padding)
        {
            bool styled = !IsNone(style);
            float baseStart = start, baseExtent = extent;
            if (!styled)
            {
                float before = horizontal ? ownMargin.left : ownMargin.top;
                float after = horizontal ? ownMargin.right : ownMargin.bottom;
                baseStart = start - before;
                baseExtent = extent + before + after;
            }
            for (int index = 0; index < entries.Count; index++)
            {
                GUIAutoLayoutItem item = entries[index];
                GUIEdgeOffsets m = item.styleMargin;
                float mBefore = horizontal ? m.left : m.top;
                float mAfter = horizontal ? m.right : m.bottom;
                float childStart, childExtent;
                if (styled)
                {
                    int offset = Math.Max((int)mBefore, horizontal ? padding.left : padding.top);
                    childStart = start + offset;
                    childExtent = extent - Mathf.Max(mAfter, horizontal ? padding.right : padding.bottom) - offset;
                }
                else
                {
                    childStart = baseStart + mBefore;
                    childExtent = baseExtent - mBefore - mAfter;
                }
                if (horizontal)
                {
                    if (item.widthStretch != 0)
                        item.PlaceHorizontally(childStart, childExtent);
                    else
                        item.PlaceHorizontally(childStart, Mathf.Clamp(childExtent, item.minimumWidth, item.maximumWidth));
                }
                else
                {
                    if (item.heightStretch != 0)
                        item.PlaceVertically(childStart, childExtent);
                    else
                        item.PlaceVertically(childStart, Mathf.Clamp(childExtent, item.minimumHeight, item.maximumHeight));
                }
            }
        }

        // The items share the group's extent along its direction: each gets
        // its minimum, the spare room up to the maxima in proportion, and
        // what is left over by stretch weight. Positions and sizes are
        // rounded; the running position is not.
        private void Distribute(bool horizontal, float position, float extent, GUIEdgeOffsets padding)
        {
            int count = entries.Count;
            if (!IsNone(style))
            {
                float padBefore = horizontal ? padding.left : padding.top;
                float padAfter = horizontal ? padding.right : padding.bottom;
                if (count > 0)
                {
                    GUIEdgeOffsets firstMargin = entries[0].styleMargin;
                    GUIEdgeOffsets lastMargin = entries[count - 1].styleMargin;
                    padBefore = Mathf.Max(padBefore, horizontal ? firstMargin.left : firstMargin.top);
                    padAfter = Mathf.Max(padAfter, horizontal ? lastMargin.right : lastMargin.bottom);
                }
                position += padBefore;
                extent -= padBefore + padAfter;
            }
            float childMin = horizontal ? childMinimumWidth : childMinimumHeight;
            float childMax = horizontal ? childMaximumWidth : childMaximumHeight;
            int stretchSum = horizontal ? stretchSumX : stretchSumY;
            float available = extent - spacing * (count - 1);
            float t = 0f;
            if (childMin != childMax)
                t = Mathf.Clamp((available - childMin) / (childMax - childMin), 0f, 1f);
            float extra = 0f;
            if (available > childMax && stretchSum > 0)
                extra = (available - childMax) / stretchSum;
            float lastMarginAfter = 0f;
            bool first = true;
            for (int index = 0; index < entries.Count; index++)
            {
                GUIAutoLayoutItem item = entries[index];
                float size;
                if (horizontal)
                    size = Mathf.Lerp(item.minimumWidth, item.maximumWidth, t) + extra * item.widthStretch;
                else
                    size = Mathf.Lerp(item.minimumHeight, item.maximumHeight, t) + extra * item.heightStretch;
                if (!item.IsGap)
                {
                    GUIEdgeOffsets m = item.styleMargin;
                    float before = first ? 0f : (horizontal ? m.left : m.top);
                    first = false;
                    position += Mathf.Max(lastMarginAfter, before);
                    lastMarginAfter = horizontal ? m.right : m.bottom;
                }
                if (horizontal)
                    item.PlaceHorizontally(Mathf.Round(position), Mathf.Round(size));
                else
                    item.PlaceVertically(Mathf.Round(position), Mathf.Round(size));
                position += size + spacing;
            }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            text.Append(base.ToString()).Append(" {spacing ").Append(spacing).Append("\n");
            debugIndent += 4;
            foreach (GUIAutoLayoutItem item in entries)
                text.Append(item.ToString()).Append("\n");
            debugIndent -= 4;
            text.Append(Indent()).Append("}");
            return text.ToString();
        }
    }

    // A column whose content may be larger than its view: it reports a
    // small minimum to its parent and places its content at the content's
    // own size, showing a bar when it does not fit.
    internal sealed class GUIAutoLayoutScrollGroup : GUIAutoLayoutGroup
    {
        internal GUIStyle horizontalBarStyle = GUIStyle.none;
        internal GUIStyle verticalBarStyle = GUIStyle.none;
        internal float contentMinimumWidth;
        internal float contentMaximumWidth;
        internal float contentMinimumHeight;
        internal float contentMaximumHeight;
        internal float viewWidth;
        internal float viewHeight;
        internal bool showHorizontalBar;
        internal bool showVerticalBar;

        // The most a scroll view asks of its parent, whatever its content.
        private const float kMinimumRequest = 32f;

        public GUIAutoLayoutScrollGroup() {}

        internal override void MeasureWidth()
        {
            float givenMin = minimumWidth, givenMax = maximumWidth;
            minimumWidth = maximumWidth = 0f;
            base.MeasureWidth();
            contentMinimumWidth = minimumWidth;
            contentMaximumWidth = maximumWidth;
            if (minimumWidth > kMinimumRequest)
                minimumWidth = kMinimumRequest;
            if (givenMin != 0f)
                minimumWidth = givenMin;
            if (givenMax != 0f)
            {
                maximumWidth = givenMax;
                widthStretch = 0;
            }
        }

        internal override void PlaceHorizontally(float x, float width)
        {
            float view = width;
            if (showVerticalBar)
                view -= verticalBarStyle.fixedWidth + verticalBarStyle.margin.left;
            minimumWidth = contentMinimumWidth;
            maximumWidth = contentMaximumWidth;
            if (view < contentMinimumWidth)
            {
                showHorizontalBar = true;
                base.PlaceHorizontally(x, contentMinimumWidth);
                viewWidth = contentMinimumWidth;
            }
            else
            {
                showHorizontalBar = false;
                base.PlaceHorizontally(x, view);
                viewWidth = view;
            }
            placedRect.width = width;
        }

        internal override void MeasureHeight()
        {
            float givenMin = minimumHeight, givenMax = maximumHeight;
            minimumHeight = maximumHeight = 0f;
            base.MeasureHeight();
            contentMinimumHeight = minimumHeight;
            contentMaximumHeight = maximumHeight;
            if (showHorizontalBar)
            {
                float bar = horizontalBarStyle.fixedHeight + horizontalBarStyle.margin.top;
                minimumHeight += bar;
                maximumHeight += bar;
            }
            if (minimumHeight > kMinimumRequest)
                minimumHeight = kMinimumRequest;
            if (givenMin != 0f)
                minimumHeight = givenMin;
            if (givenMax != 0f)
            {
                maximumHeight = givenMax;
                heightStretch = 0;
            }
        }

        internal override void PlaceVertically(float y, float height)
        {
            float view = height;
            if (showHorizontalBar)
                view -= horizontalBarStyle.fixedHeight + horizontalBarStyle.margin.top;
            if (view < contentMinimumHeight)
            {
                if (!showHorizontalBar && !showVerticalBar)
                {
                    // The vertical bar takes width: the content is placed
                    // again for the narrower view and measured again.
                    viewWidth = placedRect.width - verticalBarStyle.fixedWidth - verticalBarStyle.margin.left;
                    if (viewWidth < contentMinimumWidth)
                        viewWidth = contentMinimumWidth;
                    float outerWidth = placedRect.width;
                    PlaceHorizontally(placedRect.x, viewWidth);
                    MeasureHeight();
                    placedRect.width = outerWidth;
                }
                float givenMin = minimumHeight, givenMax = maximumHeight;
                minimumHeight = contentMinimumHeight;
                maximumHeight = contentMaximumHeight;
                base.PlaceVertically(y, contentMinimumHeight);
                minimumHeight = givenMin;
                maximumHeight = givenMax;
                placedRect.height = height;
                viewHeight = contentMinimumHeight;
            }
            else
            {
                minimumHeight = contentMinimumHeight;
                maximumHeight = contentMaximumHeight;
                base.PlaceVertically(y, view);
                placedRect.height = height;
                viewHeight = view;
            }
        }
    }

    // An item that keeps a width-to-height ratio: its height follows the
    // width it was placed at.
    internal sealed class GUIAutoLayoutAspectItem : GUIAutoLayoutItem
    {
        internal float ratio;

        internal GUIAutoLayoutAspectItem(float ratio, GUIAutoLayoutOption[] options) : base(0f, 0f, 0f, 0f, GUIStyle.none)
        {
            this.ratio = ratio;
            ApplyLayoutOptions(options);
        }

        internal override void MeasureHeight()
        {
            float h = placedRect.width / ratio;
            minimumHeight = maximumHeight = Sane(h);
        }
    }

    // An item sized by its text: the width limits the options leave open
    // come from the style, the height from the text wrapped at the placed
    // width.
    internal sealed class GUIAutoLayoutContentItem : GUIAutoLayoutItem
    {
        internal GUIControlContent content;
        internal float givenMinimumHeight;
        internal float givenMaximumHeight;

        internal GUIAutoLayoutContentItem(GUIStyle style, GUIControlContent content, GUIAutoLayoutOption[] options)
            : base(0f, 0f, 0f, 0f, style)
        {
            this.content = new GUIControlContent(content);
            ApplyLayoutOptions(options);
            givenMinimumHeight = minimumHeight;
            givenMaximumHeight = maximumHeight;
        }

        internal override void MeasureWidth()
        {
            if (minimumWidth != 0f && maximumWidth != 0f)
                return;
            float min, max;
            style.CalcMinMaxWidth(content, out min, out max);
            if (minimumWidth == 0f)
                minimumWidth = Sane(min);
            if (maximumWidth == 0f)
                maximumWidth = Sane(max);
        }

        internal override void MeasureHeight()
        {
            if (givenMinimumHeight != 0f && givenMaximumHeight != 0f)
                return;
            float h = Sane(style.CalcHeight(content, placedRect.width));
            minimumHeight = givenMinimumHeight == 0f ? h : givenMinimumHeight;
            maximumHeight = givenMaximumHeight == 0f ? h : givenMaximumHeight;
        }
    }

    // A grid of equal cells, `columns` to a row.
    internal sealed class GUIAutoLayoutGridItem : GUIAutoLayoutItem
    {
        internal int cellCount;
        internal int columns;
        internal float minimumCellWidth = -1f;
        internal float maximumCellWidth = -1f;
        internal float minimumCellHeight = -1f;
        internal float maximumCellHeight = -1f;

        // Reserves the grid's rectangle: nothing is placed on the layout event.
        internal static Rect GetRect(GUIControlContent[] contents, int columns, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            Event evt = Event.current;
            int type = evt != null ? evt.rawType : 0;
            if (type == 8)
            {
                GUIAutoLayoutState.current.currentGroup.Add(new GUIAutoLayoutGridItem(contents, columns, style, options));
                return new Rect(0f, 0f, 0f, 0f);
            }
            if (type == 12)
                return placeholderRect;
            return GUIAutoLayoutState.current.currentGroup.GetNext().placedRect;
        }

        internal int rows { get { return cellCount / columns + (cellCount % columns != 0 ? 1 : 0); } }

        internal GUIAutoLayoutGridItem(GUIControlContent[] contents, int columns, GUIStyle style, GUIAutoLayoutOption[] options)
            : base(0f, 0f, 0f, 0f, GUIStyle.none)
        {
            cellCount = contents != null ? contents.Length : 0;
            this.columns = columns;
            TakeStyleSettings(style ?? GUIStyle.none);
            ApplyLayoutOptions(options);
            // Fewer than one column is the grid control's error to report.
            if (columns < 1 || cellCount == 0)
                return;
            GUIStyle s = this.style;
            GUIEdgeOffsets margin = s.margin;
            int rowCount = rows;
            float hSpacing = Math.Max(margin.left, margin.right) * (columns - 1);
            float vSpacing = Math.Max(margin.top, margin.bottom) * (rowCount - 1);
            if (s.fixedWidth != 0f)
                minimumCellWidth = maximumCellWidth = s.fixedWidth;
            if (s.fixedHeight != 0f)
                minimumCellHeight = maximumCellHeight = s.fixedHeight;
            if (minimumCellWidth == -1f)
            {
                if (minimumWidth != 0f)
                    minimumCellWidth = (minimumWidth - hSpacing) / columns;
                if (maximumWidth != 0f)
                    maximumCellWidth = (maximumWidth - hSpacing) / columns;
            }
            if (minimumCellHeight == -1f)
            {
                if (minimumHeight != 0f)
                    minimumCellHeight = (minimumHeight - vSpacing) / rowCount;
                if (maximumHeight != 0f)
                    maximumCellHeight = (maximumHeight - vSpacing) / rowCount;
            }
            if (minimumCellWidth == -1f || maximumCellWidth == -1f || minimumCellHeight == -1f || maximumCellHeight == -1f)
            {
                float widest = 0f, tallest = 0f;
                foreach (GUIControlContent content in contents)
                {
                    Vector2 size = s.CalcSize(content);
                    widest = Mathf.Max(widest, size.x);
                    tallest = Mathf.Max(tallest, size.y);
                }
                if (minimumCellWidth == -1f)
                    minimumCellWidth = maximumCellWidth != -1f ? Mathf.Min(widest, maximumCellWidth) : widest;
                if (maximumCellWidth == -1f)
                    maximumCellWidth = minimumCellWidth != -1f ? Mathf.Max(widest, minimumCellWidth) : widest;
                if (minimumCellHeight == -1f)
                    minimumCellHeight = maximumCellHeight != -1f ? Mathf.Min(tallest, maximumCellHeight) : tallest;
                if (maximumCellHeight == -1f)
                    maximumCellHeight = minimumCellHeight != -1f ? Mathf.Max(maximumHeight, minimumCellHeight) : maximumHeight;
            }
            minimumWidth = Sane(minimumCellWidth * columns + hSpacing);
            maximumWidth = Sane(maximumCellWidth * columns + hSpacing);
            minimumHeight = Sane(minimumCellHeight * rowCount + vSpacing);
            maximumHeight = Sane(maximumCellHeight * rowCount + vSpacing);
        }
    }
}
