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

    // Runs [Test] methods of the assembly that holds them, in name order,
    // and prints each failure with its test's name. The engine's and the
    // game's test assemblies both compile this file in; their hosts print
    // the totals.
    public static class TestRunner
    {
        // Every test of this assembly.
        public static void Run(out int passed, out int failed)
        {
            Run(typeof(TestRunner).Assembly, null, null, out passed, out failed);
        }

        // The tests `include` accepts (all for null), each after `beforeEach`
        // (none for null) has given it its starting state; a setup that
        // throws fails that test.
        public static void Run(Assembly assembly, Predicate<MethodInfo> include, Action<string> beforeEach,
                               out int passed, out int failed)
        {
            passed = 0;
            failed = 0;
            foreach (MethodInfo test in FindTests(assembly))
            {
                if (include != null && !include(test))
                    continue;
                string name = test.DeclaringType.Name + "." + test.Name;
                try
                {
                    if (beforeEach != null)
                        beforeEach(name);
                    test.Invoke(null, null);
                    passed++;
                }
                catch (Exception e)
                {
                    failed++;
                    Exception cause = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
                    Console.WriteLine("FAILED " + name + ": " + cause.GetType().Name + ": " + cause.Message);
                    Console.WriteLine(cause.StackTrace);
                }
            }
        }

        public static List<MethodInfo> FindTests(Assembly assembly)
        {
            List<MethodInfo> tests = new List<MethodInfo>();
            foreach (Type type in assembly.GetTypes())
            {
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
                {
                    if (method.GetCustomAttributes(typeof(TestAttribute), false).Length != 0)
                        tests.Add(method);
                }
            }
            tests.Sort((a, b) => string.CompareOrdinal(a.DeclaringType.Name + "." + a.Name, b.DeclaringType.Name + "." + b.Name));
            return tests;
        }
    }
}
