using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace NivexEngine
{
    // Priorities of background threads (a download's streamed-bundle reader).
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }

    // A download of a URL, optionally with a body and request headers. Poll it
    // or yield it from a coroutine, then read the result. The object holds the
    // native download until Dispose or its finalizer lets it go.
    /// <summary>
    /// a download of an <c>http://</c>, <c>https://</c> or <c>file://</c> URL (the scheme in any
    /// case; redirects go to http and https only). Any other scheme, or a URL with none
    /// (<c>ftp://host/x</c>, <c>example.com/x</c>), fails at once with <c>error</c> = "The URL '…'
    /// cannot be downloaded: WWW takes only http://, https:// and file:// URLs (its scheme is
    /// 'ftp')." and nothing is sent. A <c>file:///folder/name</c> URL reads a regular file
    /// of this machine (percent escapes decoded), at most 2147483647 bytes; a file that is missing,
    /// unreadable, a folder or a special file ends the download at once with an <c>error</c> naming it
    /// and the reason. Poll <c>isDone</c> or yield the object from a coroutine, then read the result.
    /// </summary>
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
        // The native download; the coroutine scheduler reads it by name.
        internal IntPtr m_NativePtr;

        // The response header that names the text encoding, as ParseHeaderString keys it.
        const string kContentEncodingKey = "CONTENT-ENCODING";
        const string kHeaderSeparator = ": ";

        public WWW(string url)
            : this(url, null, null)
        {
        }

        public WWW(string url, byte[] postData)
            : this(url, postData, null)
        {
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenedHeaders(headers));
        }

        public WWW(string url, WWWPostForm form)
        {
            string[] flattened = FlattenedHeaders(form.headers);
            InitWWW(url, form.data, flattened);
        }

        // Made by CreateCached only: the internal call starts the cached download.
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern WWW(string url, int version);

        ~WWW()
        {
            DestroyWWW(false);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        // A download through the download cache (which this platform does not
        // offer: it is done at once with its error).
        public static WWW CreateCached(string url, int version)
        {
            return new WWW(url, version);
        }

        static string[] FlattenedHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flattened = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flattened[i++] = entries.Key.ToString();
                    flattened[i++] = entries.Value == null ? "" : entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flattened;
        }

        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new NivexException("WWW is not finished downloading yet");
                return ParseHeaderString(responseHeadersString);
            }
        }

        public string text
        {
            get
            {
                if (!isDone)
                    throw new NivexException("WWW is not ready downloading yet");
                byte[] data = bytes;
                Dictionary<string, string> headers = responseHeaders;
                Encoding encoding = null;
                string name;
                if (headers.TryGetValue(kContentEncodingKey, out name))
                {
                    try
                    {
                        encoding = Encoding.GetEncoding(name);
                    }
                    catch (Exception)
                    {
                    }
                }
                if (encoding == null)
                    encoding = Encoding.UTF8;
                return data == null ? null : encoding.GetString(data);
            }
        }

        public static Dictionary<string, string> ParseHeaderString(string input)
        {
            if (input == null)
                throw new ArgumentException("input was null to ParseHeaderString");
            Dictionary<string, string> result = new Dictionary<string, string>();
            StringReader reader = new StringReader(input);
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                int separator = line.IndexOf(kHeaderSeparator, StringComparison.Ordinal);
                if (separator == -1)
                    continue;
                // Invariant: fixed keys must match under any culture (a Turkish "i" included).
                string key = line.Substring(0, separator).ToUpperInvariant();
                result[key] = line.Substring(separator + kHeaderSeparator.Length);
            }
            return result;
        }

        public static Texture2D GetTextureFromURL(string url)
        {
            return new WWW(url).texture;
        }

        public AudioClip audioClip
        {
            get { return GetAudioClip(true); }
        }

        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            return WWWEscaping.URLEncode(s, e);
        }

        public static string UnEscapeURL(string s)
        {
            return UnEscapeURL(s, Encoding.UTF8);
        }

        public static string UnEscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WWWEscaping.URLDecode(s, e);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        /// <summary>
        /// null for a download that succeeded; else why it failed: the server's status line for an
        /// answer of 400 or more (<c>404 Not Found</c>, whose page stays readable in <c>bytes</c> and
        /// <c>text</c>), the connection's failure, a body shorter than its <c>Content-Length</c>, or
        /// the file that a <c>file://</c> URL could not read
        /// </summary>
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        /// <summary>
        /// a new texture of the downloaded PNG or JPEG; bytes that are neither leave the 8 x 8 error
        /// image (a red question mark) and one console line naming the URL
        /// </summary>
        public extern Texture2D texture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioClip oggVorbis { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadNivexWeb();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetURL(string url);
    }
}
