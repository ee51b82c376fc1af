using System;
using NivexTests;

namespace NivexGameTests.Showcase
{
    public static class LateBoundTests
    {
        [Test]
        public static void OperatorsFollowTheOperandsRunTimeTypes()
        {
            // operator, a, b, result
            object[,] rows = {
                { "op_Subtraction", 350f, 152, 198f },
                { "op_Division", 198f, 22, 9f },
                { "op_Division", 7, 2, 3 },
                { "op_Division", -7, 2, -3 },
                { "op_Addition", 2.5, 1, 3.5f },
                { "op_Multiply", 3, 4, 12 },
                { "op_Subtraction", 1, 0.5f, 0.5f },
                { "op_LessThan", 8, 9f, true },
                { "op_LessThan", 9, 9f, false },
                { "op_LessThan", 1, 2, true },
            };
            for (int row = 0; row < rows.GetLength(0); ++row)
            {
                object result = LateBound.Op((string)rows[row, 0], rows[row, 1], rows[row, 2]);
                string what = rows[row, 0] + "(" + rows[row, 1] + ", " + rows[row, 2] + ")";
                Check.Equal(rows[row, 3].GetType(), result.GetType(), what + "'s type");
                Check.Equal(rows[row, 3], result, what);
            }
        }

        [Test]
        public static void UnknownOperatorsAndOperandsAreRefusedByName()
        {
            InvalidOperationException e = Check.Throws<InvalidOperationException>(
                () => LateBound.Op("op_Modulus", 1, 2), "an operator the language does not late-bind");
            Check.True(e.Message.Contains("op_Modulus") && e.Message.Contains("System.Int32"), e.Message);
            e = Check.Throws<InvalidOperationException>(() => LateBound.Op("op_Addition", "a", 1), "a text operand");
            Check.True(e.Message.Contains("System.String") && e.Message.Contains("System.Int32"), e.Message);
            Check.Throws<InvalidOperationException>(() => LateBound.Op("op_Addition", null, 1), "no operand");
            Check.Throws<DivideByZeroException>(() => LateBound.Op("op_Division", 1, 0), "ints divide by zero as ints do");
            Check.Throws<InvalidOperationException>(() => LateBound.ToFloat("1"), "a text is no float");
        }

        [Test]
        public static void ConversionsToFloatAndBool()
        {
            Check.Equal(3f, LateBound.ToFloat(3), "an int");
            Check.Equal(2.5f, LateBound.ToFloat(2.5), "a double");
            object[,] truth = { { null, false }, { 0f, false }, { 0, false }, { 0.0, false }, { 2, true },
                                { -0.5f, true }, { "", true }, { new object(), true }, { false, false }, { true, true } };
            for (int row = 0; row < truth.GetLength(0); ++row)
                Check.Equal((bool)truth[row, 1], LateBound.ToBool(truth[row, 0]), "ToBool(" + (truth[row, 0] ?? "null") + ")");
        }
    }
}
