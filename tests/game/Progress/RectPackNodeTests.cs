using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    public static class RectPackNodeTests
    {
        static RectPackNode Item(float width, float height)
        {
            return new RectPackNode(new Rect(5, 5, width, height));
        }

        [Test]
        public static void ItemsFillTheRightStripFirstThenTheOneBelow()
        {
            RectPackNode exact = new RectPackNode(100, 100);
            Check.Equal(new Rect(0, 0, 100, 100), exact.Insert(Item(100, 100)).rect, "an exact fit");
            Check.Equal(new Rect(100, 0, 0, 100), exact.children[0].rect, "the strip to the right");
            Check.Equal(new Rect(0, 100, 100, 0), exact.children[1].rect, "the strip below");

            RectPackNode row = new RectPackNode(100, 50);
            Check.Equal(new Rect(0, 0, 60, 50), row.Insert(Item(60, 50)).rect, "the first item");
            Check.Equal(new Rect(60, 0, 40, 50), row.Insert(Item(40, 50)).rect, "the second, right of it");
            Check.True(row.Insert(Item(10, 10)) == null, "no room left");

            RectPackNode small = new RectPackNode(10, 10);
            Check.Equal(new Rect(0, 0, 10, 10), small.Insert(Item(10.9f, 10.9f)).rect, "fractions are cut off");

            RectPackNode column = new RectPackNode(50, 100);
            column.Insert(Item(50, 40));
            Check.Equal(new Rect(0, 40, 20, 20), column.Insert(Item(20, 20)).rect, "below when the right strip is too narrow");
        }
    }
}
