using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // One class whose every public instance member must raise on a dead
    // object, and how to make a live one on a fresh game object.
    public struct DestroyedObjectCase
    {
        public Type type;
        public Func<GameObject, Object> make;

        public DestroyedObjectCase(Type type, Func<GameObject, Object> make)
        {
            this.type = type;
            this.make = make;
        }
    }

    // Marks a static method returning DestroyedObjectCase[]: each area of the
    // script API lists its classes in its own file.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class DestroyedObjectCasesAttribute : Attribute
    {
    }

    public static class DestroyedObjectTests
    {
        static IEnumerable<DestroyedObjectCase> AllCases()
        {
            foreach (Type type in typeof(DestroyedObjectTests).Assembly.GetTypes())
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic))
                    if (method.GetCustomAttributes(typeof(DestroyedObjectCasesAttribute), false).Length > 0)
                        foreach (DestroyedObjectCase c in (DestroyedObjectCase[])method.Invoke(null, null))
                            yield return c;
        }

        [Test]
        public static void EveryListedClassRaisesNullReferenceOnADestroyedObject()
        {
            int classes = 0;
            foreach (DestroyedObjectCase c in AllCases())
            {
                GameObject owner = new GameObject("Dead " + c.type.Name);
                Object target = c.make(owner);
                Check.True(target != null && c.type.IsInstanceOfType(target), "a live " + c.type.Name + " to destroy");
                Object.DestroyImmediate(target);
                DrawingApiTests.EveryMemberRaisesOnDestroyed(c.type, target);
                Object.DestroyImmediate(owner);
                ++classes;
            }
            Check.True(classes > 0, "the case lists were found");
        }
    }
}
