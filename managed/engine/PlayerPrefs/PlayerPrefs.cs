using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // A preference value that the store refused.
    public class PlayerPrefsWriteException : Exception
    {
        public PlayerPrefsWriteException(string error) : base(error) {}
    }

    // Key-value preferences kept between runs of the player. Values are
    // written to disk by Save, when the player is paused and when it quits.
    public sealed class PlayerPrefs
    {
        const string kCouldNotStore = "Could not store the preference value.";

        public PlayerPrefs() {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool TrySetInt(string key, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool TrySetFloat(string key, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool TrySetSetString(string key, string value);

        public static void SetInt(string key, int value)
        {
            ThrowUnlessStored(TrySetInt(key, value));
        }

        public static void SetFloat(string key, float value)
        {
            ThrowUnlessStored(TrySetFloat(key, value));
        }

        public static void SetString(string key, string value)
        {
            ThrowUnlessStored(TrySetSetString(key, value));
        }

        // The setters' common answer to a refusal: the value is not stored
        // and the caller decides what to do.
        static void ThrowUnlessStored(bool stored)
        {
            if (!stored)
                throw new PlayerPrefsWriteException(kCouldNotStore);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);

        public static string GetString(string key)
        {
            return GetString(key, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();

        // Writes the preferences to disk now instead of at the next pause or
        // the quit. A failed write is logged; the values stay set.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Save();

        // Nothing more is written to disk in this run, whatever asks for a
        // save; one error gives the reason. For a game whose state in memory
        // is not what it saved (a restore that failed in the game's own
        // code): its saves would write that over the player's progress. The
        // values still change in memory.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TurnOffSaving(string reason);
    }
}
