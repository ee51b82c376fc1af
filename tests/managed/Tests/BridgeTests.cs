using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using NivexEngine;

namespace NivexTests
{
    public static class RaiserTests
    {
        [Test]
        public static void EachRaiserGivesItsExceptionClass()
        {
            Check.Throws<NullReferenceException>(() => Native.RaiseNullReference(), "RaiseNullReferenceException");
            Check.Equal("a 1", Check.Throws<NullReferenceException>(() => Native.RaiseNullReferenceFormat("a 1"), "format").Message, "message");
            Check.Equal("b 2", Check.Throws<IndexOutOfRangeException>(() => Native.RaiseIndexOutOfRange("b 2"), "index").Message, "message");
            Check.Equal("c 3", Check.Throws<System.Security.SecurityException>(() => Native.RaiseSecurity("c 3"), "security").Message, "message");
            Check.Equal("d 4", Check.Throws<NivexException>(() => Native.RaiseNivex("d 4"), "engine").Message, "message");
        }

        [Test]
        public static void ACollectionStartedInsideABodyStopsItLikeAnyOtherThread()
        {
            Check.True(Native.CollectionsInsideABody() >= 2, "the collector ran inside the body and the process lives");
        }

        [Test]
        public static void ABodyHoldingObjectsRaisesAfterTheirDestructorsRan()
        {
            NivexException caught = Check.Throws<NivexException>(() => Native.RaiseWhileHoldingProbe("held"), "raised");
            Check.True(Native.ProbeDestroyed(), "the body's object was destroyed before the caller caught");
            Check.Equal("held", caught.Message, "the first recorded exception is the one raised");
            Native.EmptyCall();
        }

        [Test]
        public static void LongMessagesAreCutTo5119Characters()
        {
            string text = new string('x', 6000);
            Check.Equal(5119, Check.Throws<NivexException>(() => Native.RaiseNivex(text), "engine").Message.Length, "cut length");
            Check.Equal(5119, Check.Throws<IndexOutOfRangeException>(() => Native.RaiseIndexOutOfRange(text), "index").Message.Length, "cut length");
            string exact = new string('y', 5119);
            Check.Equal(exact, Check.Throws<NivexException>(() => Native.RaiseNivex(exact), "exact").Message, "a message of the limit stays whole");
        }
    }

    public static class RuntimeModeTests
    {
        static float AddThenSubtract(float a, float b)
        {
            return a + b - a;
        }

        [Test]
        public static void FloatExpressionsAreEvaluatedThroughDouble()
        {
            // In single precision 16777216 + 1 rounds back to 16777216.
            Check.Equal(1f, AddThenSubtract(16777216f, 1f), "a + 1 - a");
        }

        [Test]
        public static void NativeEntryPointIsImportedFromTheExecutable()
        {
            Native._askForReview("Rate us", "Please", "https://example.invalid/app");
            Check.Equal("Rate us|Please|https://example.invalid/app", Native.LastReviewRequest(), "arguments received");
        }
    }

    public static class ObjectBridgeTests
    {
        [Test]
        public static void LiveWrapperIsTrueAndEqualsItself()
        {
            NivexEngine.Object live = Native.CreateEngineObject();
            Check.True(live != null, "live != null");
            Check.True(live, "truth value of a live object");
            Check.True(live.Equals(live), "Equals itself");
            Check.Equal(live.GetInstanceID(), live.GetHashCode(), "hash is the instance ID");
            Check.Equal(live.GetInstanceID(), Native.NativeInstanceID(live), "converts to its native object");
            Check.True(!live.Equals("not an engine object"), "a non-engine argument compares as null");
            Native.DestroyEngineObject(live);
        }

        [Test]
        public static void DestroyedWrapperComparesEqualToNull()
        {
            NivexEngine.Object doomed = Native.CreateEngineObject();
            int id = doomed.GetInstanceID();
            Native.DestroyEngineObject(doomed);
            Check.True(doomed == null, "destroyed == null");
            Check.True(!(doomed != null), "destroyed != null is false");
            Check.True(!doomed, "truth value of a destroyed object");
            Check.True(doomed.Equals(null), "Equals(null)");
            Check.Equal(id, doomed.GetInstanceID(), "instance ID kept");
            NivexEngine.Object other = Native.CreateEngineObject();
            Native.DestroyEngineObject(other);
            Check.True(doomed == other, "two destroyed objects are equal");
            Check.Throws<NullReferenceException>(() => Native.NativeInstanceID(doomed), "call on a destroyed object");
            Check.Throws<NullReferenceException>(() => Native.NativeInstanceID(null), "call on null");
        }

        [Test]
        public static void NativeReferenceEqualityFollowsThePointer()
        {
            AnimationState none = null;
            Check.True(none == null, "two null references");
            AnimationState empty = (AnimationState)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(AnimationState));
            Check.True(empty == null, "null pointer equals null");
            Check.True(!empty, "null pointer is false");
        }
    }

    public static class ManifestTests
    {
        static string RegistrationName(MethodInfo method)
        {
            Type type = method.DeclaringType;
            string className = type.FullName.Substring(type.Namespace == null ? 0 : type.Namespace.Length + 1).Replace('+', '/');
            return (type.Namespace == null ? "" : type.Namespace + ".") + className + "::" + method.Name;
        }

        static List<string> InternalCallsOf(Assembly assembly)
        {
            List<string> names = new List<string>();
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance | BindingFlags.DeclaredOnly;
            foreach (Type type in assembly.GetTypes())
            {
                foreach (MethodInfo method in type.GetMethods(all))
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                        names.Add(RegistrationName(method));
                }
                foreach (ConstructorInfo constructor in type.GetConstructors(all))
                {
                    if ((constructor.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                        names.Add(type.FullName.Replace('+', '/') + "::" + constructor.Name);
                }
            }
            return names;
        }

        // The internal calls of the assembly missing from the table.
        public static List<string> FindUnregistered(Assembly assembly, string[] table)
        {
            HashSet<string> registered = new HashSet<string>(table);
            List<string> missing = new List<string>();
            foreach (string name in InternalCallsOf(assembly))
            {
                if (!registered.Contains(name))
                    missing.Add(name);
            }
            return missing;
        }

        [Test]
        public static void EveryEngineInternalCallIsInTheTableAndNoMore()
        {
            string[] table = Native.EngineInternalCallNames();
            Assembly engine = typeof(NivexEngine.Object).Assembly;
            List<string> missing = FindUnregistered(engine, table);
            Check.Equal("", string.Join(", ", missing.ToArray()), "extern methods without a registered body");

            HashSet<string> declared = new HashSet<string>(InternalCallsOf(engine));
            List<string> stale = new List<string>();
            foreach (string name in table)
            {
                if (!declared.Contains(name))
                    stale.Add(name);
            }
            Check.Equal("", string.Join(", ", stale.ToArray()), "registered names without an extern method");
        }

        [Test]
        public static void AnUnregisteredExternIsReported()
        {
            List<string> missing = FindUnregistered(typeof(ManifestTests).Assembly, Native.EngineInternalCallNames());
            Check.True(missing.Contains("NivexTests.Unregistered::NotInTheTable"), "the unregistered extern is reported");
        }
    }
}
