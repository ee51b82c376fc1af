// Internal-call bodies of the utilities file: downloads, caching and the
// console log writer. Registered by name from managed/engine/InternalCalls.manifest.

#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Reported whenever the native pointer is null, which covers an object whose pointer has not been
// set yet as well as a disposed one.
const char* const kDisposedMessage = "WWW class has already been disposed.";

// The managed WWW keeps its native download in "m_NativePtr".
MonoClassField* NativePointerField(MonoObject* self)
{
    // Remembers the field of the last class asked for, so repeated calls skip the lookup by name.
    // Another class, such as a script's subclass, replaces the entry. A failed lookup is
    // remembered too and gives null again for that class.
    static MonoClass* fieldClass = nullptr;
    static MonoClassField* field = nullptr;
    MonoClass* klass = mono_object_get_class(self);
    if (klass != fieldClass)
    {
        field = mono_class_get_field_from_name(klass, "m_NativePtr");
        fieldClass = klass;
    }
    return field;
}

WWW* GetDownload(MonoObject* self)
{
    // Stays null for a null object, a class without the field or a cleared pointer. Nothing is
    // recorded, so DestroyWWW and get_error can treat a missing download as a normal state. Mono
    // writes the field's bytes right into this variable, so the managed field has to be
    // pointer-sized.
    WWW* download = nullptr;
    if (self != nullptr)
    {
        if (MonoClassField* field = NativePointerField(self))
            mono_field_get_value(self, field, &download);
    }
    return download;
}

void SetDownload(MonoObject* self, WWW* download)
{
    // Mono wants the address of the value for a field of value type, hence &download, also when
    // null is stored. Unlike GetDownload this doesn't test self, so callers have to hand in a live
    // object.
    if (MonoClassField* field = NativePointerField(self))
        mono_field_set_value(self, field, &download);
}

WWW* GetDownloadOrRecord(MonoObject* self)
{
    // For calls that need a live download. The exception is only recorded, so the caller still
    // gets null and has to return its own neutral value.
    WWW* download = GetDownload(self);
    if (download == nullptr)
        RecordNullReferenceExceptionFormat("%s", kDisposedMessage);
    return download;
}

bool IsCached(WWW& download)
{
    return download.GetType() == WWW::kCachedDownload;
}

bool ReportIfCached(WWW& download)
{
    // True tells the caller to stop. This logs a console error and records no exception, so the
    // script carries on with a null result. The assetBundle getter leaves this check out, being
    // the one way to a cached download's content.
    if (!IsCached(download))
        return false;
    ErrorString(kCachedDataOnlyThroughAssetBundleMessage);
    return true;
}

std::string FormatURLMessage(const char* format, const char* url)
{
    // This first pass writes nothing and only measures, so a long URL is not cut off. "Got %s"
    // with "abc" gives 7, and the second pass gets room for 8 with the terminator. A negative
    // result, meaning a formatting error, leaves the text empty.
    int length = snprintf(nullptr, 0, format, url);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    snprintf(&text[0], text.size() + 1, format, url);
    return text;
}

void LoadDownloadIntoTexture(WWW& download, Texture2D& texture)
{
    // With no data to be had the texture keeps its present content; the texture getter makes the
    // same test first and loads the error image instead.
    if (!download.HasDownloadedOrMayBlock())
        return;
    // Read before the load, while the texture still has its old format: one that was DXT
    // compressed asks for a compressed result again.
    int format = texture.GetTextureFormat();
    bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    std::string failure;
    if (!LoadImageIntoTexture(texture, download.GetData(), download.GetSize(), compress, &failure))
        ErrorString("The download of " + std::string(download.GetUrl()) + " could not be decoded as an image: " +
                    failure + "; the texture holds the 8 x 8 error image.");
}
} // namespace

extern "C" void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    std::map<std::string, std::string> headerMap;
    int count = ManagedArrayLengthOrZero(headers);
    // The array is flat: name, value, name, value. A last name without a value is ignored: length
    // 5 gives the pairs (0, 1) and (2, 3), and item 4 is skipped.
    for (int i = 0; i + 1 < count; i += 2)
    {
        MonoString* name = mono_array_get(headers, MonoString*, i);
        MonoString* value = mono_array_get(headers, MonoString*, i + 1);
        // The later of two equal names wins. Names are compared by exact case, so "Accept" and
        // "accept" stay two headers.
        headerMap[ManagedStringToStdString(name)] = ManagedStringToStdString(value);
    }
    const uint8_t* body = nullptr;
    // A length of -1 means no body at all, as in GetURL, and differs from 0, which a script gets
    // by passing an empty array.
    int bodyLength = -1;
    if (postData != nullptr)
    {
        bodyLength = ManagedArrayLength(postData);
        // An empty array has no first element to point at, so its body stays null with length 0.
        body = bodyLength > 0 ? mono_array_addr(postData, uint8_t, 0) : nullptr;
    }
    std::string text = ManagedStringToStdString(url);
    WWW* download = CreatePlatformWWW(text.c_str(), body, bodyLength, headerMap);
    // This reference belongs to the managed object and is given back in DestroyWWW.
    download->Retain();
    SetDownload(self, download);
}

extern "C" void WWW_CUSTOM_ctor(MonoObject* self, MonoString* url, int version)
{
    std::string text = ManagedStringToStdString(url);
    WWW* download = CreateCachedWWW(text.c_str(), version);
    // Same ownership as in InitWWW: one reference for the managed object, released by DestroyWWW.
    download->Retain();
    SetDownload(self, download);
}

extern "C" void WWW_CUSTOM_DestroyWWW(MonoObject* self, mono_bool cancel)
{
    // Uses the lookup that records nothing, so disposing twice raises no exception.
    WWW* download = GetDownload(self);
    if (download == nullptr)
        return;
    // Cancelling has to come before Release, which may give up the last reference and end the
    // download's life.
    if (cancel)
        download->Cancel();
    download->Release();
    // Clearing the field makes later calls report a disposed object and keeps a second DestroyWWW
    // from releasing the reference again.
    SetDownload(self, nullptr);
}

extern "C" mono_bool WWW_CUSTOM_get_isDone(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr && download->IsDone();
}

extern "C" float WWW_CUSTOM_get_progress(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr ? download->GetProgress() : 0.0f;
}

extern "C" float WWW_CUSTOM_get_uploadProgress(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr ? download->GetUploadProgress() : 0.0f;
}

extern "C" MonoString* WWW_CUSTOM_get_url(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr ? CStringToManagedString(download->GetUrl()) : nullptr;
}

extern "C" MonoString* WWW_CUSTOM_get_error(MonoObject* self)
{
    // A disposed object answers with a text here instead of an exception, so scripts can still ask
    // why there is no result. For a live download null means no error.
    WWW* download = GetDownload(self);
    if (download == nullptr)
        return CStringToManagedString("WWW request was cancelled");
    const char* error = download->GetError();
    return error != nullptr ? CStringToManagedString(error) : nullptr;
}

extern "C" MonoArray* WWW_CUSTOM_get_bytes(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || ReportIfCached(*download))
        return nullptr;
    // Without data the script gets an empty array, not null; null is left for the disposed and
    // cached cases.
    if (!download->HasDownloadedOrMayBlock())
        return CreateManagedArrayFromBuffer(nullptr, 0, mono_get_byte_class());
    size_t size = download->GetSize();
    // Managed array lengths are passed as int, so anything over 2147483647 bytes is refused before
    // the cast below could wrap.
    if (size > size_t(INT_MAX))
    {
        ErrorString(FormatURLMessage("The download of %s is too large for a managed array.", download->GetUrl()));
        return CreateManagedArrayFromBuffer(nullptr, 0, mono_get_byte_class());
    }
    return CreateManagedArrayFromBuffer(download->GetData(), int(size), mono_get_byte_class());
}

extern "C" int WWW_CUSTOM_get_size(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || !download->HasDownloadedOrMayBlock())
        return 0;
    size_t size = download->GetSize();
    // Clamps where the bytes getter gives up: for a 3 GB download size reads 2147483647 while
    // bytes is empty. Cached downloads are not turned away here.
    return size > size_t(INT_MAX) ? INT_MAX : int(size);
}

extern "C" MonoString* WWW_CUSTOM_get_responseHeadersString(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr ? StdStringToManagedString(download->GetResponseHeaders()) : nullptr;
}

extern "C" MonoObject* WWW_CUSTOM_get_texture(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || ReportIfCached(*download))
        return nullptr;
    // Every read of the property makes and decodes a new texture, so scripts should keep the
    // result instead of asking again. Reset and Awake come first because the image is loaded into
    // a texture that is already set up.
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (download->HasDownloadedOrMayBlock())
        LoadDownloadIntoTexture(*download, *texture);
    else
        LoadImageIntoTexture(*texture, nullptr, 0, false);  // the error image
    return GetOrCreateManagedObject(texture);
}

extern "C" void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, MonoObject* managedTexture)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || ReportIfCached(*download))
        return;
    // Looked up after the download checks, so a disposed or cached download is reported first and
    // the texture argument is then not examined.
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(managedTexture);
    if (texture == nullptr)
        return;
    LoadDownloadIntoTexture(*download, *texture);
}

// A new clip made at run time that streams from this download; null when the
// clip refuses the download's format.
extern "C" MonoObject* WWW_CUSTOM_GetAudioClip(MonoObject* self, mono_bool threeD)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || ReportIfCached(*download))
        return nullptr;
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    // Set before InitStream, so the stream is opened with the flag already in place.
    clip->m_3D = threeD != 0;
    if (!clip->InitStream(download))
    {
        // No managed object refers to the clip yet, so it has to be deleted here or it would stay
        // behind.
        DeleteObject(clip);
        return nullptr;
    }
    return GetOrCreateManagedObject(clip);
}

extern "C" MonoObject* WWW_CUSTOM_get_oggVorbis(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || ReportIfCached(*download))
        return nullptr;
    // Reached only for a live download that is not cached, so a script sees one message at most;
    // the answer is null either way.
    ErrorString("Streaming of 'ogg' on this platform is not supported");
    return nullptr;
}

extern "C" MonoObject* WWW_CUSTOM_get_assetBundle(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr)
        return nullptr;
    // Cached downloads are let through here, unlike in the other content getters. Null means that
    // no bundle could be had from the download.
    AssetBundle* bundle = ExtractAssetBundle(*download);
    return bundle != nullptr ? GetOrCreateManagedObject(bundle) : nullptr;
}

extern "C" void WWW_CUSTOM_LoadNivexWeb(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    if (download == nullptr || !download->HasDownloadedOrMayBlock())
        return;
    // Only logs a plain message and loads nothing. A download without data returns above without a
    // word.
    ReportMessageString(FormatURLMessage("Requested loading nivex web file %s. This will only be loaded in the web "
                                         "player.",
                                         download->GetUrl()),
                        0, __FILE__, __LINE__, kLogModeLog);
}

extern "C" int WWW_CUSTOM_get_threadPriority(MonoObject* self)
{
    WWW* download = GetDownloadOrRecord(self);
    return download != nullptr ? download->GetThreadPriority() : 0;
}

extern "C" void WWW_CUSTOM_set_threadPriority(MonoObject* self, int priority)
{
    if (WWW* download = GetDownloadOrRecord(self))
        download->SetThreadPriority(priority);
}

// Cannot wait for the network here: unless the download is over at once (a
// refused request), the answer is "" and a warning says why.
extern "C" MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    std::string text = ManagedStringToStdString(url);
    WWW* download = CreatePlatformWWW(text.c_str(), nullptr, -1, std::map<std::string, std::string>());
    // No managed object holds this download, so the function keeps its own reference until the
    // data and the URL have been read, and releases it on both paths.
    download->Retain();
    std::string data;
    if (download->IsDone())
    {
        const char* bytes = reinterpret_cast<const char*>(download->GetData());
        // Copies up to the first zero byte or the full size, whichever comes first: the five bytes
        // "ab\0cd" give "ab". The copy outlives the Release below.
        data.assign(bytes, strnlen(bytes, download->GetSize()));
    }
    else
    {
        WarningString(FormatURLMessage("WWW.GetURL cannot wait for the download of %s and answers an empty string; "
                                       "yield a WWW object instead.",
                                       download->GetUrl()));
    }
    download->Release();
    return StdStringToManagedString(data);
}

// The Caching calls act on the current cache. Nothing in the player makes
// one, so without it they answer what a fresh, empty cache holds.

extern "C" mono_bool Caching_CUSTOM_get_enabled()
{
    return CachingManagerInstance().GetEnabled();
}

extern "C" void Caching_CUSTOM_set_enabled(mono_bool enabled)
{
    CachingManagerInstance().SetEnabled(enabled != 0);
}

extern "C" mono_bool Caching_CUSTOM_get_ready()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    return cache == nullptr || cache->IsReady();
}

extern "C" int Caching_CUSTOM_get_expirationDelay()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    return cache != nullptr ? cache->GetExpirationDelay() : kMaxCacheExpirationDelay;
}

extern "C" void Caching_CUSTOM_set_expirationDelay(int seconds)
{
    if (Cache* cache = CachingManagerInstance().GetCurrentCache())
        cache->SetExpirationDelay(seconds);
}

extern "C" int64_t Caching_CUSTOM_get_spaceFree()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    return cache != nullptr ? cache->GetBytesFree() : 0;
}

extern "C" int64_t Caching_CUSTOM_get_spaceOccupied()
{
    Cache* cache = CachingManagerInstance().GetCurrentCache();
    return cache != nullptr ? cache->GetBytesUsed() : 0;
}

extern "C" int Caching_CUSTOM_get_spaceAvailable()
{
    // Keeps the low 32 bits of the 64-bit count: 5 GiB reads as 1073741824 and 3 GiB as
    // -1073741824. Scripts that need true sizes have to use spaceFree.
    return int(uint32_t(uint64_t(Caching_CUSTOM_get_spaceFree())));
}

extern "C" int Caching_CUSTOM_get_spaceUsed()
{
    // Narrowed in the same way as spaceAvailable; spaceOccupied gives the full count.
    return int(uint32_t(uint64_t(Caching_CUSTOM_get_spaceOccupied())));
}

extern "C" MonoArray* Caching_CUSTOM_get_index()
{
    MonoClass* klass = MonoManagerInstance().GetCommonClasses().cacheIndex;
    if (klass == nullptr)
    {
        RecordNivexException("The CacheIndex class is missing from the engine assembly.");
        return nullptr;
    }
    const std::vector<Cache*>& caches = CachingManagerInstance().GetIndex();
    // The elements are values stored inline, not references, so each one is filled by copying a
    // whole struct into its slot.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, uintptr_t(caches.size()));
    for (size_t i = 0; i < caches.size(); ++i)
    {
        ManagedCacheIndex value;
        value.name = StdStringToManagedString(caches[i]->GetName());
        // Low 32 bits only, as in spaceUsed.
        value.bytesUsed = int32_t(uint32_t(uint64_t(caches[i]->GetBytesUsed())));
        value.expires = caches[i]->GetExpirationTime();
        // The native struct has to match the managed one in size and field order, since its size
        // serves both as the step between elements and as the number of bytes copied.
        std::memcpy(mono_array_addr_with_size(array, int(sizeof(ManagedCacheIndex)), i), &value, sizeof(value));
    }
    return array;
}

extern "C" mono_bool Caching_CUSTOM_CleanCache()
{
    if (Cache* cache = CachingManagerInstance().GetCurrentCache())
        cache->Clean();
    return true;
}

extern "C" mono_bool Caching_CUSTOM_CleanNamedCache(MonoString*)
{
    return true;
}

extern "C" mono_bool Caching_CUSTOM_IsVersionCached(MonoString*, int)
{
    return false;
}

extern "C" mono_bool Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    return false;
}

extern "C" int Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    // Agrees with IsVersionCached, which answers false for every name and version.
    return -1;
}

extern "C" void NivexLogWriter_CUSTOM_WriteStringToNivexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    std::string utf8 = ManagedStringToStdString(text);
    // The text goes in as an argument and not as the format, so a percent sign such as in "50%
    // done" prints as it is. No line break is added, and a zero character inside the text ends the
    // output.
    ConsolePrintf("%s", utf8.c_str());
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Utils.entries.inc"
