using System.Collections.Generic;

namespace NivexEngine
{
    // What a scroll view remembers between events, kept as the state object of
    // its control ID.
    internal sealed class GUIScrollViewState
    {
        // The outer rectangle of the last begin call.
        public Rect position;
        // The view's corner with the size left beside both bars.
        public Rect visibleRect;
        public Vector2 scrollPosition;
        // The scroll position here replaces the caller's at the next begin.
        public bool apply;
        public bool hasScrollTo;
        public Rect scrollTo;
        // Where the view's (0, 0) lies in screen coordinates in this event.
        public Vector2 contentOrigin;

        // Scrolls so that the rectangle (in the view's coordinates) becomes
        // visible; the scroll view takes the new position at its next begin.
        internal void ScrollTo(Rect target)
        {
            hasScrollTo = true;
            scrollTo = target;
            Rect seen = visibleRect;
            seen.x += scrollPosition.x;
            seen.y += scrollPosition.y;
            if (target.xMax > seen.xMax)
                scrollPosition.x += target.xMax - seen.xMax;
            if (target.x < seen.x)
                scrollPosition.x -= seen.x - target.x;
            if (target.yMax > seen.yMax)
                scrollPosition.y += target.yMax - seen.yMax;
            if (target.y < seen.y)
                scrollPosition.y -= seen.y - target.y;
            apply = true;
            hasScrollTo = false;
        }
    }

    // Clip areas and scroll views: nested rectangles that clip the controls
    // called inside them and give them coordinates of their own.
    public partial class GUI
    {
        // The open scroll views, innermost on top.
        internal static Stack<GUIScrollViewState> s_ScrollViewStack = new Stack<GUIScrollViewState>();

        // How far one step of a scroll event moves a view.
        const float kScrollWheelStep = 20f;

        // ------------------------------------------------------------------
        // Clip areas.

        public static void BeginClipArea(Rect position) { BeginClipArea(position, GUIControlContent.none, GUIStyle.none); }
        public static void BeginClipArea(Rect position, string text) { BeginClipArea(position, GUIControlContent.TempText(text), GUIStyle.none); }
        public static void BeginClipArea(Rect position, Texture image) { BeginClipArea(position, GUIControlContent.TempImage(image), GUIStyle.none); }
        public static void BeginClipArea(Rect position, GUIControlContent content) { BeginClipArea(position, content, GUIStyle.none); }
        public static void BeginClipArea(Rect position, GUIStyle style) { BeginClipArea(position, GUIControlContent.none, style); }
        public static void BeginClipArea(Rect position, string text, GUIStyle style) { BeginClipArea(position, GUIControlContent.TempText(text), style); }
        public static void BeginClipArea(Rect position, Texture image, GUIStyle style) { BeginClipArea(position, GUIControlContent.TempImage(image), style); }

        public static void BeginClipArea(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_ClipAreaHint, 2);
            Event evt = Event.current;
            // A bare area is only a clip: it neither draws nor holds the mouse.
            if (!ReferenceEquals(content, GUIControlContent.none) || !ReferenceEquals(style, GUIStyle.none))
            {
                if (evt.type == 7)
                    style.Draw(position, content, id);
                if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(evt, evt.rawType, position, Vector2.zero, Vector2.zero, false);
        }

        public static void EndClipArea()
        {
            Event evt = Event.current;
            GUIClip.Pop(evt, evt != null ? evt.rawType : 0);
        }

        // ------------------------------------------------------------------
        // Scroll views.

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            GUISkin s = skin;
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s.horizontalScrollbar, s.verticalScrollbar, s.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            GUISkin s = skin;
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, s.horizontalScrollbar,
                                   s.verticalScrollbar, s.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, null);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background)
        {
            GUIUtility.EnsureInsideGUICall();
            int id = GUIUtility.GetControlID(s_ScrollViewHint, 2);
            GUIScrollViewState state = (GUIScrollViewState)GUIUtility.GetStateObject(typeof(GUIScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = new Rect(viewRect.x, viewRect.y,
                                         position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left,
                                         position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top);
            s_ScrollViewStack.Push(state);

            Rect clip = position;
            Event evt = Event.current;
            switch (evt.type)
            {
                case 8:
                    // The IDs both bars take in the other events.
                    ReserveScrollbarIDs();
                    ReserveScrollbarIDs();
                    break;
                case 12:
                    break;
                default:
                    bool needH = alwaysShowHorizontal, needV = alwaysShowVertical;
                    if (needH || viewRect.width > clip.width)
                    {
                        clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        needH = true;
                    }
                    if (needV || viewRect.height > clip.height)
                    {
                        clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        needV = true;
                        if (!needH && viewRect.width > clip.width)
                        {
                            clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                            needH = true;
                        }
                    }
                    if (evt.type == 7 && background != null && !ReferenceEquals(background, GUIStyle.none))
                        background.Draw(position, position.Contains(evt.mousePosition), false, needH && needV, false);
                    if (needH && !ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                    {
                        scrollPosition.x = HorizontalScrollbar(
                            new Rect(position.x, position.y + position.height - horizontalScrollbar.fixedHeight, clip.width, horizontalScrollbar.fixedHeight),
                            scrollPosition.x, clip.width, 0f, viewRect.width, horizontalScrollbar);
                    }
                    else
                    {
                        ReserveScrollbarIDs();
                        scrollPosition.x = 0f;
                    }
                    if (needV)
                    {
                        scrollPosition.y = VerticalScrollbar(
                            new Rect(clip.x + clip.width + verticalScrollbar.margin.left, clip.y, verticalScrollbar.fixedWidth, clip.height),
                            scrollPosition.y, clip.height, 0f, viewRect.height, verticalScrollbar);
                    }
                    else
                    {
                        ReserveScrollbarIDs();
                        scrollPosition.y = 0f;
                    }
                    break;
            }
            Vector2 offset = new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y));
            GUIClip.Push(evt, evt.rawType, clip, offset, Vector2.zero, false);
            Rect origin = GUIClip.Unclip(new Rect(0f, 0f, 0f, 0f));
            state.contentOrigin = new Vector2(origin.x, origin.y);
            return scrollPosition;
        }

        // The three passive IDs of one scrollbar: the bar and its two arrows.
        static void ReserveScrollbarIDs()
        {
            GUIUtility.GetControlID(s_SliderHint, 2);
            GUIUtility.GetControlID(s_RepeatButtonHint, 2);
            GUIUtility.GetControlID(s_RepeatButtonHint, 2);
        }

        // Closes the innermost scroll view; a scroll event over it scrolls it
        // from the next event on. Without an open view the empty stack's
        // exception reaches the caller.
        public static void EndScrollView()
        {
            GUIScrollViewState state = s_ScrollViewStack.Peek();
            GUIUtility.EnsureInsideGUICall();
            Event evt = Event.current;
            GUIClip.Pop(evt, evt.rawType);
            s_ScrollViewStack.Pop();
            if (evt.type == 6 && state.position.Contains(evt.mousePosition))
            {
                state.scrollPosition += evt.delta * kScrollWheelStep;
                state.apply = true;
                evt.Use();
            }
        }

        internal static GUIScrollViewState CurrentScrollView()
        {
            return s_ScrollViewStack.Count > 0 ? s_ScrollViewStack.Peek() : null;
        }

        // Scrolls the innermost open view so that the rectangle, given in the
        // current clip's coordinates, becomes visible. The view measures in
        // its own coordinates, so the rectangle goes through the screen's
        // into them: clip areas inside the view count, where the view is on
        // the screen does not.
        public static void ScrollIntoView(Rect position)
        {
            GUIScrollViewState view = CurrentScrollView();
            if (view == null)
                return;
            Rect screen = GUIClip.Unclip(position);
            view.ScrollTo(new Rect(screen.x - view.contentOrigin.x, screen.y - view.contentOrigin.y, position.width, position.height));
        }
    }
}
