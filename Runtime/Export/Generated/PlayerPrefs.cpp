// Internal-call bodies of the scripts' PlayerPrefs class. Keys and string
// values cross as UTF-8; the installed preference store keeps them.

#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

// Setting changes the installed store's memory; a store that refuses the
// value makes the setter raise PlayerPrefsWriteException. The write to disk
// happens at Save, on pause and at quit, and reports its own failures there.
extern "C" mono_bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefs::SetInt(ManagedStringToStdString(key), value) ? 1 : 0;
}

extern "C" mono_bool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(ManagedStringToStdString(key), value) ? 1 : 0;
}

extern "C" mono_bool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(ManagedStringToStdString(key), ManagedStringToStdString(value)) ? 1 : 0;
}

extern "C" int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ManagedStringToStdString(key), defaultValue);
}

extern "C" float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ManagedStringToStdString(key), defaultValue);
}

extern "C" MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    return StdStringToManagedString(
        PlayerPrefs::GetString(ManagedStringToStdString(key), ManagedStringToStdString(defaultValue)));
}

extern "C" mono_bool PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(ManagedStringToStdString(key)) ? 1 : 0;
}

extern "C" void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(ManagedStringToStdString(key));
}

extern "C" void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// Writes now what would otherwise wait for the next pause or the quit, so a
// game can make progress safe at a point of its choosing. A failed write is
// reported by the store and keeps the values in memory for the next attempt.
extern "C" void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefs::Sync();
}

extern "C" void PlayerPrefs_CUSTOM_TurnOffSaving(MonoString* reason)
{
    PlayerPrefs::TurnOffSaving(ManagedStringToStdString(reason));
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/PlayerPrefs.entries.inc"
