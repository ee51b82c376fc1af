using NivexTests;

namespace NivexGameTests.Units
{
    public static class ArrayToolsTests
    {
        static object[] Letters()
        {
            return new object[] { "a", "b", "c", "d", "e" };
        }

        static string Text(object[] entries)
        {
            string text = "";
            foreach (object entry in entries)
                text += entry == null ? "_" : (string)entry;
            return text;
        }

        [Test]
        public static void RangeCopiesTakeOnlyWhatFitsOnBothSides()
        {
            Check.Equal("cde", Text(ArrayTools.Slice(Letters(), 2, 3)), "the last three");
            Check.Equal("cd", Text(ArrayTools.Slice(Letters(), 2, 2)), "a short slice");
            Check.Equal("de__", Text(ArrayTools.Slice(Letters(), 3, 4)), "a long slice leaves its tail empty");

            object[] shifted = Letters();
            ArrayTools.ShiftRange(shifted, 1, 3, 1);
            Check.Equal("abbcd", Text(shifted), "shifted right through a copy");
            shifted = Letters();
            ArrayTools.ShiftRange(shifted, 1, 3, -1);
            Check.Equal("bcdde", Text(shifted), "shifted left");
            shifted = Letters();
            ArrayTools.ShiftRange(shifted, 3, 2, 1);
            Check.Equal("abcdd", Text(shifted), "a shift past the end drops what falls off");

            object[] target = { "v", "w", "x" };
            ArrayTools.CopyRange(Letters(), target, 0, 5, 1);
            Check.Equal("vab", Text(target), "a copy into a shorter target");
        }
    }
}
