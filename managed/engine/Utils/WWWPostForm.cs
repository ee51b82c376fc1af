using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace NivexEngine
{
    // The fields and files of a web form, sent URL-encoded or, once it holds
    // a file, as multipart form data.
    public sealed class WWWPostForm
    {
        List<byte[]> m_FormData;
        List<string> m_FieldNames;
        List<string> m_FileNames;
        List<string> m_ContentTypes;
        byte[] m_Boundary;
        bool m_ContainsFiles;

        static readonly byte[] kPngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };

        public WWWPostForm()
        {
            m_FormData = new List<byte[]>();
            m_FieldNames = new List<string>();
            m_FileNames = new List<string>();
            m_ContentTypes = new List<string>();
            m_Boundary = new byte[40];
            for (int i = 0; i < 40; i++)
            {
                int c = Random.Range(48, 110);
                if (c > 57)
                    c += 7;
                if (c > 90)
                    c += 6;
                m_Boundary[i] = (byte)c;
            }
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        public void AddField(string fieldName, string value, Encoding e)
        {
            m_FieldNames.Add(fieldName);
            m_FileNames.Add(null);
            m_FormData.Add(e.GetBytes(value));
            m_ContentTypes.Add("text/plain; charset=\"" + e.WebName + "\"");
        }

        public void AddField(string fieldName, int i)
        {
            AddField(fieldName, i.ToString());
        }

        public void AddBinaryData(string fieldName, byte[] contents)
        {
            AddBinaryData(fieldName, contents, null, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryData(fieldName, contents, fileName, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            m_ContainsFiles = true;
            bool isPng = contents.Length > 8;
            for (int i = 0; isPng && i < kPngSignature.Length; i++)
                isPng = contents[i] == kPngSignature[i];
            if (fileName == null)
                fileName = fieldName + (isPng ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = isPng ? "image/png" : "application/octet-stream";
            m_FieldNames.Add(fieldName);
            m_FileNames.Add(fileName);
            m_FormData.Add(contents);
            m_ContentTypes.Add(mimeType);
        }

        public Hashtable headers
        {
            get
            {
                Hashtable result = new Hashtable();
                if (m_ContainsFiles)
                    result["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(m_Boundary, 0, m_Boundary.Length) + "\"";
                else
                    result["Content-Type"] = "application/x-www-form-urlencoded";
                return result;
            }
        }

        // A name as a multipart header carries it: plain when it is 7-bit
        // clean and cannot be mistaken for an encoded word or end its quotes
        // or line, else as an encoded word.
        static void WriteHeaderName(MemoryStream stream, string name)
        {
            byte[] bytes;
            bool plain = WWWEscaping.SevenBitClean(name, Encoding.UTF8) && name.IndexOf("=?", StringComparison.Ordinal) == -1 &&
                         name.IndexOf('"') == -1 && name.IndexOf('\r') == -1 && name.IndexOf('\n') == -1;
            if (plain)
            {
                bytes = Encoding.UTF8.GetBytes(name);
                stream.Write(bytes, 0, bytes.Length);
                return;
            }
            bytes = Encoding.ASCII.GetBytes("=?" + Encoding.UTF8.HeaderName + "?Q?" + WWWEscaping.QPEncode(name, Encoding.UTF8) + "?=");
            stream.Write(bytes, 0, bytes.Length);
        }

        static void WriteAscii(MemoryStream stream, string text)
        {
            byte[] bytes = Encoding.ASCII.GetBytes(text);
            stream.Write(bytes, 0, bytes.Length);
        }

        public byte[] data
        {
            get
            {
                using (MemoryStream stream = new MemoryStream(1024))
                {
                    if (m_ContainsFiles)
                    {
                        for (int i = 0; i < m_FormData.Count; i++)
                        {
                            WriteAscii(stream, "\r\n--");
                            stream.Write(m_Boundary, 0, m_Boundary.Length);
                            WriteAscii(stream, "\r\nContent-Type: ");
                            byte[] type = Encoding.UTF8.GetBytes(m_ContentTypes[i]);
                            stream.Write(type, 0, type.Length);
                            WriteAscii(stream, "\r\nContent-disposition: form-data; name=\"");
                            WriteHeaderName(stream, m_FieldNames[i]);
                            WriteAscii(stream, "\"");
                            if (m_FileNames[i] != null)
                            {
                                WriteAscii(stream, "; filename=\"");
                                WriteHeaderName(stream, m_FileNames[i]);
                                WriteAscii(stream, "\"");
                            }
                            WriteAscii(stream, "\r\n\r\n");
                            stream.Write(m_FormData[i], 0, m_FormData[i].Length);
                        }
                        WriteAscii(stream, "\r\n--");
                        stream.Write(m_Boundary, 0, m_Boundary.Length);
                        WriteAscii(stream, "--\r\n");
                    }
                    else
                    {
                        for (int i = 0; i < m_FormData.Count; i++)
                        {
                            if (i > 0)
                                stream.WriteByte((byte)'&');
                            byte[] name = WWWEscaping.URLEncode(Encoding.UTF8.GetBytes(m_FieldNames[i]));
                            stream.Write(name, 0, name.Length);
                            stream.WriteByte((byte)'=');
                            byte[] value = WWWEscaping.URLEncode(m_FormData[i]);
                            stream.Write(value, 0, value.Length);
                        }
                    }
                    return stream.ToArray();
                }
            }
        }
    }
}
