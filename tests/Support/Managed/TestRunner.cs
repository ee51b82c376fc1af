using System;
using System.Collections.Generic;
using System.Reflection;

namespace NivexTests
{
    // Marks a public static parameterless method as a managed test.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class TestAttribute : Attribute
    {
    }

    public sealed class AssertionFailed : Exception
    {
        public AssertionFailed(string message) : base(message) {}
    }

    public static class Check
    {
        public static void True(bool condition, string what)
        {
            if (!condition)
                throw new AssertionFailed(what);
        }

        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new AssertionFailed(what + ": expected <" + expected + "> but was <" + actual + ">");
        }

        public static E Throws<E>(Action action, string what) where E : Exception
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                if (e.GetType() == typeof(E))
                    return (E)e;
                throw new AssertionFailed(what + ": expected " + typeof(E).FullName + " but got " + e.GetType().FullName + ": " + e.Message);
            }
            throw new AssertionFailed(what + ": expected " + typeof(E).FullName + " but nothing was thrown");
        }
    }

    // Runs every [Test] method of this assembly; the host prints the totals.
    public static class TestRunner
    {
        public static void Run(out int passed, out int failed)
        {
            passed = 0;
            failed = 0;
            List<MethodInfo> tests = new List<MethodInfo>();
            foreach (Type type in typeof(TestRunner).Assembly.GetTypes())
            {
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
                {
                    if (method.GetCustomAttributes(typeof(TestAttribute), false).Length != 0)
                        tests.Add(method);
                }
            }
            tests.Sort((a, b) => string.CompareOrdinal(a.DeclaringType.Name + "." + a.Name, b.DeclaringType.Name + "." + b.Name));
            foreach (MethodInfo test in tests)
            {
                string name = test.DeclaringType.Name + "." + test.Name;
                try
                {
                    test.Invoke(null, null);
                    passed++;
                }
                catch (TargetInvocationException e)
                {
                    failed++;
                    Console.WriteLine("FAILED " + name + ": " + e.InnerException.GetType().Name + ": " + e.InnerException.Message);
                    Console.WriteLine(e.InnerException.StackTrace);
                }
            }
        }
    }
}
