using System;
using System.IO;
using System.Text;

namespace NivexEngine
{
    // Percent-encoding of URLs and form fields, and the quoted-printable
    // encoding of header words, over byte strings.
    public static class WWWEscaping
    {
        static readonly byte[] ucHexChars = Encoding.ASCII.GetBytes("0123456789ABCDEF");
        static readonly byte[] lcHexChars = Encoding.ASCII.GetBytes("0123456789abcdef");
        static readonly byte urlEscapeChar = (byte)'%';
        static readonly byte urlSpace = (byte)'+';
        // What a URL or form value always escapes: the delimiters and the characters that are never safe.
        static readonly byte[] urlForbidden = Encoding.ASCII.GetBytes("@&;:<>=?\"'/\\!#%+");
        static readonly byte qpEscapeChar = (byte)'=';
        static readonly byte qpSpace = (byte)'_';
        // What an encoded word always escapes: its own delimiters and the specials of a header.
        static readonly byte[] qpForbidden = Encoding.ASCII.GetBytes("&;=?\"'%+_");

        public static byte[] Byte2Hex(byte b, byte[] hexChars)
        {
            byte[] result = new byte[2];
            result[0] = hexChars[b >> 4];
            result[1] = hexChars[b & 0xF];
            return result;
        }

        public static byte Hex2Byte(byte[] b, int offset)
        {
            int value = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                value *= 16;
                int digit = b[i];
                if (digit >= '0' && digit <= '9')
                    digit -= '0';
                else if (digit >= 'A' && digit <= 'F')
                    digit -= 'A' - 10;
                else if (digit >= 'a' && digit <= 'f')
                    digit -= 'a' - 10;
                if (digit > 15)
                    return (byte)'?';
                value += digit;
            }
            return (byte)value;
        }

        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool uppercase)
        {
            using (MemoryStream stream = new MemoryStream(input.Length * 2))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == 32)
                    {
                        stream.WriteByte(space);
                    }
                    else if (b < 32 || b > 126 || Array.IndexOf(forbidden, b) != -1)
                    {
                        stream.WriteByte(escapeChar);
                        stream.Write(Byte2Hex(b, uppercase ? ucHexChars : lcHexChars), 0, 2);
                    }
                    else
                    {
                        stream.WriteByte(b);
                    }
                }
                return stream.ToArray();
            }
        }

        public static byte[] Decode(byte[] input, byte escapeChar, byte space)
        {
            using (MemoryStream stream = new MemoryStream(input.Length))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == space)
                    {
                        stream.WriteByte(32);
                    }
                    else if (b == escapeChar && i + 2 < input.Length)
                    {
                        i++;
                        stream.WriteByte(Hex2Byte(input, i));
                        i++;
                    }
                    else
                    {
                        stream.WriteByte(b);
                    }
                }
                return stream.ToArray();
            }
        }

        public static string URLEncode(string toEncode) { return URLEncode(toEncode, Encoding.UTF8); }

        public static string URLEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(Encode(e.GetBytes(toEncode), urlEscapeChar, urlSpace, urlForbidden, false));
        }

        public static byte[] URLEncode(byte[] toEncode)
        {
            return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
        }

        public static string QPEncode(string toEncode) { return QPEncode(toEncode, Encoding.UTF8); }

        public static string QPEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(Encode(e.GetBytes(toEncode), qpEscapeChar, qpSpace, qpForbidden, true));
        }

        public static byte[] QPEncode(byte[] toEncode)
        {
            return Encode(toEncode, qpEscapeChar, qpSpace, qpForbidden, true);
        }

        public static string URLDecode(string toEncode) { return URLDecode(toEncode, Encoding.UTF8); }

        public static string URLDecode(string toEncode, Encoding e)
        {
            return e.GetString(Decode(Encoding.ASCII.GetBytes(toEncode), urlEscapeChar, urlSpace));
        }

        public static byte[] URLDecode(byte[] toEncode)
        {
            return Decode(toEncode, urlEscapeChar, urlSpace);
        }

        public static string QPDecode(string toEncode) { return QPDecode(toEncode, Encoding.UTF8); }

        public static string QPDecode(string toEncode, Encoding e)
        {
            return e.GetString(Decode(Encoding.ASCII.GetBytes(toEncode), qpEscapeChar, qpSpace));
        }

        public static byte[] QPDecode(byte[] toEncode)
        {
            return Decode(toEncode, qpEscapeChar, qpSpace);
        }

        public static bool SevenBitClean(string s) { return SevenBitClean(s, Encoding.UTF8); }

        public static bool SevenBitClean(string s, Encoding e)
        {
            return SevenBitClean(e.GetBytes(s));
        }

        public static bool SevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
            {
                if (input[i] < 32 || input[i] > 126)
                    return false;
            }
            return true;
        }
    }
}
