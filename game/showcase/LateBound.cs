using System;

// The script language's operators on untyped values: each is chosen by
// name when it runs, from the two operands' run-time types. Two ints stay
// an int (division truncates, and by zero raises DivideByZeroException);
// a float or double operand makes the result a float; the comparison gives
// a bool. Anything else is refused with both types named.
public static class LateBound
{
    public static object Op(string name, object a, object b)
    {
        if (a is int && b is int)
        {
            int x = (int)a, y = (int)b;
            switch (name)
            {
            case "op_Addition": return x + y;
            case "op_Subtraction": return x - y;
            case "op_Multiply": return x * y;
            case "op_Division": return x / y;
            case "op_LessThan": return x < y;
            }
        }
        else if (IsNumber(a) && IsNumber(b))
        {
            float x = Number(a), y = Number(b);
            switch (name)
            {
            case "op_Addition": return x + y;
            case "op_Subtraction": return x - y;
            case "op_Multiply": return x * y;
            case "op_Division": return x / y;
            case "op_LessThan": return x < y;
            }
        }
        throw new InvalidOperationException(string.Format("No operator {0} for {1} and {2}", name, TypeName(a),
                                                          TypeName(b)));
    }

    public static float ToFloat(object value)
    {
        if (IsNumber(value))
            return Number(value);
        throw new InvalidOperationException(string.Format("{0} cannot be made a float", TypeName(value)));
    }

    // Null is false, a number is true when it is not zero, and any other
    // object is true.
    public static bool ToBool(object value)
    {
        if (value == null)
            return false;
        if (value is bool)
            return (bool)value;
        if (IsNumber(value))
            return Number(value) != 0f;
        return true;
    }

    static bool IsNumber(object value)
    {
        return value is int || value is float || value is double;
    }

    static float Number(object value)
    {
        if (value is int)
            return (int)value;
        if (value is double)
            return (float)(double)value;
        return (float)value;
    }

    static string TypeName(object value)
    {
        return value == null ? "null" : value.GetType().FullName;
    }
}
