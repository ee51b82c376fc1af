using System;

// Range copies between object arrays. Each copies only the entries that
// exist on both sides: a short slice or a shift past the end drops the rest.
public static class ArrayTools
{
    // `length` entries of source from start on; entries past source's end
    // stay empty.
    public static object[] Slice(object[] source, int start, int length)
    {
        object[] slice = new object[length];
        int count = Math.Min(length, source.Length - start);
        if (count > 0)
            Array.Copy(source, start, slice, 0, count);
        return slice;
    }

    public static void CopyRange(object[] source, object[] target, int start, int length, int targetIndex)
    {
        object[] slice = Slice(source, start, length);
        int count = Math.Min(slice.Length, target.Length - targetIndex);
        if (count > 0)
            Array.Copy(slice, 0, target, targetIndex, count);
    }

    // Moves a range by `by` places within the same array.
    public static void ShiftRange(object[] array, int start, int length, int by)
    {
        CopyRange(array, array, start, length, start + by);
    }
}
