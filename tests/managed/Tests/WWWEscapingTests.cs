using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using NivexEngine;

namespace NivexTests
{
    // URL and quoted-printable escaping, web forms and response-header parsing.
    public static class WWWEscapingTests
    {
        static string Ascii(byte[] bytes)
        {
            return Encoding.ASCII.GetString(bytes);
        }

        [Test]
        public static void EncodingEscapesWithItsOwnCharactersAndDigitCase()
        {
            Check.Equal("a+b%3d%c3%a9%2f", WWW.EscapeURL("a b=\u00e9/"), "URL: space, escapes in lower case");
            Check.Equal("a_b=3D=C3=A9/", WWWEscaping.QPEncode("a b=\u00e9/"), "quoted-printable: upper case");
            Check.Equal("", WWW.EscapeURL(""), "empty stays empty");
            Check.True(WWW.EscapeURL(null) == null, "null stays null");
            Check.Equal("%0a%7f", Ascii(WWWEscaping.URLEncode(new byte[] { 10, 127 })), "control and DEL bytes");
            Check.Equal("a b=\u00e9/", WWW.UnEscapeURL("a+b%3d%c3%a9%2f"), "round trip");
        }

        [Test]
        public static void DecodingCopiesShortEscapesAndMarksBadDigits()
        {
            Check.Equal("ab%4", Ascii(WWWEscaping.URLDecode(Encoding.ASCII.GetBytes("ab%4"))), "one byte after it");
            Check.Equal("ab%", Ascii(WWWEscaping.URLDecode(Encoding.ASCII.GetBytes("ab%"))), "nothing after it");
            Check.Equal("?x", Ascii(WWWEscaping.URLDecode(Encoding.ASCII.GetBytes("%4gx"))), "invalid digit");
            Check.Equal("A ", Ascii(WWWEscaping.QPDecode(Encoding.ASCII.GetBytes("=41_"))), "quoted-printable");
            string plain = "no escapes here";
            Check.True(object.ReferenceEquals(plain, WWW.UnEscapeURL(plain)), "the same string object comes back");
            Check.True(WWW.UnEscapeURL(null) == null, "null stays null");
        }

        [Test]
        public static void SevenBitCleanTakesOnlyPrintableAscii()
        {
            Check.True(WWWEscaping.SevenBitClean(new byte[0]), "empty array");
            Check.True(WWWEscaping.SevenBitClean("plain ~ text"), "printable");
            Check.True(!WWWEscaping.SevenBitClean("\u00e9"), "beyond ASCII");
            Check.True(!WWWEscaping.SevenBitClean("line\n"), "control character");
        }

        [Test]
        public static void AFormOfFieldsIsURLEncodedAndOneFileMakesItMultipart()
        {
            WWWPostForm fields = new WWWPostForm();
            fields.AddField("name", "a b&c");
            fields.AddField("n\u00e9", 42);
            Check.Equal("application/x-www-form-urlencoded", (string)fields.headers["Content-Type"], "fields only");
            Check.Equal("name=a+b%26c&n%c3%a9=42", Ascii(fields.data), "the body");

            WWWPostForm files = new WWWPostForm();
            files.AddField("name", "value");
            byte[] png = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2 };
            files.AddBinaryData("picture", png);
            files.AddBinaryData("blob", new byte[] { 1, 2, 3 });
            string type = (string)files.headers["Content-Type"];
            const string prefix = "multipart/form-data; boundary=\"";
            Check.True(type.StartsWith(prefix) && type.EndsWith("\""), "multipart type: " + type);
            string boundary = type.Substring(prefix.Length, type.Length - prefix.Length - 1);
            Check.Equal(40, boundary.Length, "boundary length");
            foreach (char c in boundary)
                Check.True(char.IsLetterOrDigit(c) && c < 128, "boundary character " + c);

            string body = Encoding.UTF8.GetString(files.data);
            Check.True(body.StartsWith("\r\n--" + boundary + "\r\n"), "first part");
            Check.True(body.EndsWith("\r\n--" + boundary + "--\r\n"), "closing delimiter");
            Check.True(body.Contains("Content-Type: text/plain; charset=\"utf-8\"\r\n"), "field type");
            Check.True(body.Contains("Content-Type: image/png\r\nContent-disposition: form-data; name=\"picture\"; filename=\"picture.png\"\r\n\r\n"),
                       "PNG contents get the PNG type and name");
            Check.True(body.Contains("Content-Type: application/octet-stream\r\nContent-disposition: form-data; name=\"blob\"; filename=\"blob.dat\""),
                       "other bytes");
        }

        [Test]
        public static void NamesThatCouldBreakTheirHeaderBecomeEncodedWords()
        {
            WWWPostForm form = new WWWPostForm();
            form.AddBinaryData("a\"b", new byte[] { 1 }, "x\r\nInjected: 1");
            form.AddBinaryData("caf\u00e9", new byte[] { 1 }, "=?plain?=");
            string body = Encoding.ASCII.GetString(form.data);
            Check.True(body.Contains("name=\"=?utf-8?Q?a=22b?=\"; filename=\"=?utf-8?Q?x=0D=0AInjected:_1?=\""),
                       "quote and line break encoded: " + body);
            Check.True(body.Contains("name=\"=?utf-8?Q?caf=C3=A9?=\"; filename=\"=?utf-8?Q?=3D=3Fplain=3F=3D?=\""),
                       "not 7-bit clean, or holding an encoded-word opening");
            Check.True(!body.Contains("\r\nInjected"), "no header line of the name's own");
        }

        [Test]
        public static void ParseHeaderStringKeysUpperCaseNamesUnderAnyCulture()
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
                Dictionary<string, string> headers =
                    WWW.ParseHeaderString("Content-Type: text/plain\nno separator line\nX-Time: 12: 30\ncontent-type: text/html\n");
                Check.Equal(2, headers.Count, "entries");
                Check.Equal("text/html", headers["CONTENT-TYPE"], "a later name replaces, the key upper-cased invariantly");
                Check.Equal("12: 30", headers["X-TIME"], "the second separator stays in the value");
                Check.True(WWW.ParseHeaderString("x-nivex-info: 1").ContainsKey("X-NIVEX-INFO"), "a Turkish-sensitive i");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
            Check.Equal(0, WWW.ParseHeaderString("").Count, "empty input");
            Check.Throws<ArgumentException>(() => WWW.ParseHeaderString(null), "null input");
        }
    }
}
