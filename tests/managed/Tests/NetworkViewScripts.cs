using System;
using System.Text;
using NivexEngine;

// Scripts of the network-view tests (tests/Runtime/Network/NetworkViewTests.cpp):
// remote-callable methods of every argument kind, a script that streams its
// own state, and the calls the native tests make into scripts. Everything
// they receive goes to ScriptTrace.
namespace NivexTests
{
    public class RPCEcho : MonoBehaviour
    {
        static string Hex(byte[] bytes)
        {
            if (bytes == null)
                return "null";
            if (bytes.Length > 8)
                return bytes.Length + " bytes, last " + bytes[bytes.Length - 1];
            StringBuilder text = new StringBuilder();
            foreach (byte b in bytes)
                text.Append(b.ToString("x2"));
            return "[" + text + "]";
        }

        [RPC]
        void Echo(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID v, Vector3 vec, Quaternion q,
                  byte[] bytes, NetworkMessageInfo info)
        {
            bool negativeZero = f == 0.0f && BitConverter.DoubleToInt64Bits((double)f) < 0;
            ScriptTrace.Add("Echo " + b + " " + i + " " + (negativeZero ? "-0" : f.ToString("R")) + " " + s + " " + p +
                            " " + v + " " + vec.x + "/" + vec.y + "/" + vec.z + " " + q.x + "/" + q.y + "/" + q.z +
                            "/" + q.w + " " + Hex(bytes) + " from " + info.sender + " view " +
                            (info.networkView == networkView) + " late " +
                            (Math.Abs(Network.time - info.timestamp) < 1.0));
        }

        [RPC]
        void Single(int i, NetworkMessageInfo info)
        {
            ScriptTrace.Add("Single " + i + " from " + info.sender);
        }

        [RPC]
        void Text(string s)
        {
            ScriptTrace.Add("Text " + Encoding.UTF8.GetByteCount(s));
        }

        [RPC]
        void Colour(Color c) {}

        void NoAttribute(int i) {}

        [RPC]
        void Throws()
        {
            throw new InvalidOperationException("thrown by an RPC");
        }
    }

    public class RPCEchoTwin : MonoBehaviour
    {
        [RPC]
        void Single(int i, NetworkMessageInfo info)
        {
            ScriptTrace.Add("Twin " + i);
        }
    }

    // Streams an int and a string of its own; keeps the stream to misuse it later.
    public class SerializedCounter : MonoBehaviour
    {
        public int count;
        public string label = "";
        public static BitStream s_Kept;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref count);
            stream.Serialize(ref label);
            s_Kept = stream;
            ScriptTrace.Add((stream.isWriting ? "wrote " : "read ") + count + " " + label);
        }
    }

    public class InstantiateProbe : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            ScriptTrace.Add("OnNetworkInstantiate from " + info.sender);
        }
    }

    public class ConnectProbe : MonoBehaviour
    {
        void OnPlayerConnected(NetworkPlayer player)
        {
            ScriptTrace.Add("OnPlayerConnected " + player);
        }
    }

    public static class NetworkViewCalls
    {
        static NetworkViewID ViewID(int levelPrefix, int id, int type)
        {
            object boxed = new NetworkViewID();
            System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic |
                                                   System.Reflection.BindingFlags.Instance;
            typeof(NetworkViewID).GetField("m_LevelPrefix", flags).SetValue(boxed, levelPrefix);
            typeof(NetworkViewID).GetField("m_ID", flags).SetValue(boxed, id);
            typeof(NetworkViewID).GetField("m_Type", flags).SetValue(boxed, type);
            return (NetworkViewID)boxed;
        }

        static NetworkPlayer Player(int index)
        {
            object boxed = new NetworkPlayer();
            typeof(NetworkPlayer).GetField("m_Index", System.Reflection.BindingFlags.NonPublic |
                                                      System.Reflection.BindingFlags.Instance).SetValue(boxed, index);
            return (NetworkPlayer)boxed;
        }

        static NetworkView View(GameObject go) { return go.networkView; }

        // The table of values every argument kind carries.
        public static void SendEcho(GameObject go, int mode, int bytes)
        {
            byte[] block = new byte[bytes];
            for (int i = 0; i < bytes; ++i)
                block[i] = (byte)(i * 7 + 1);
            View(go).RPC("Echo", (RPCMode)mode, true, int.MinValue, -0.0f, "grüße ✓", Network.player,
                         NetworkViewID.unassigned, new Vector3(1.5f, -2.25f, 3.0f), new Quaternion(0.0f, 0.5f, 0.0f, 1.0f),
                         block);
        }

        public static void SendWrong(GameObject go, int which)
        {
            NetworkView view = View(go);
            Vector3 v = Vector3.zero;
            Quaternion q = Quaternion.identity;
            switch (which)
            {
                case 0: view.RPC("Echo", RPCMode.Others, true, 5L, 1.0f, "", Network.player, NetworkViewID.unassigned, v, q, new byte[0]); break;
                case 1: view.RPC("Echo", RPCMode.Others, true, 1, 1.0f); break;
                case 2: view.RPC("Echo", RPCMode.Others, true, 1, 1.0f, null, Network.player, NetworkViewID.unassigned, v, q, new byte[0]); break;
                case 3: view.RPC("Colour", RPCMode.Others, new Color(1, 0, 0, 1)); break;
                case 4: view.RPC("NoAttribute", RPCMode.Others, 1); break;
                case 5: view.RPC("Missing", RPCMode.Others, 1); break;
            }
        }

        public static void SendText(GameObject go, int bytes)
        {
            View(go).RPC("Text", RPCMode.Others, new string('x', bytes));
        }

        public static void SendSingle(GameObject go, int mode, int value)
        {
            View(go).RPC("Single", (RPCMode)mode, value);
        }

        public static void SendSingleTo(GameObject go, int player, int value)
        {
            View(go).RPC("Single", Player(player), value);
        }

        public static void SendThrows(GameObject go)
        {
            View(go).RPC("Throws", RPCMode.Others);
        }

        public static bool SetScope(GameObject go, int player, bool relevant)
        {
            return View(go).SetScope(Player(player), relevant);
        }

        public static void SetGroup(GameObject go, int group) { View(go).group = group; }
        public static int GetGroup(GameObject go) { return View(go).group; }

        public static void RemoveRPCs(int player, int group) { Network.RemoveRPCs(Player(player), group); }

        public static void Destroy(GameObject go) { Network.Destroy(go); }

        public static void DestroyPlayerObjects(int player) { Network.DestroyPlayerObjects(Player(player)); }

        public static NivexEngine.Object Instantiate(NivexEngine.Object prefab) { return Network.Instantiate(prefab, new Vector3(1, 2, 3), Quaternion.identity, 0); }

        // The stream kept from a serialization call, used outside it.
        public static void UseKeptStream()
        {
            int value = 3;
            SerializedCounter.s_Kept.Serialize(ref value);
        }

        public static void UseNewStream()
        {
            new BitStream().Serialize(ref SerializedCounterValue);
        }
        static int SerializedCounterValue;

        public static void CheckViewMembers(GameObject go)
        {
            NetworkView view = View(go);
            Check.True(view.observed == go.transform, "a view observes its transform");
            view.stateSynchronization = NetworkStateSynchronization.Unreliable;
            Check.Equal(NetworkStateSynchronization.Unreliable, view.stateSynchronization, "mode");
            view.viewID = ViewID(0, 7, 0);
            Check.Equal("AllocatedID: 7", view.viewID.ToString(), "view ID");
            Check.True(NetworkView.Find(ViewID(0, 7, 0)) == view, "found by ID");
            view.observed = null;
            Check.True(view.observed == null, "observed cleared");
        }
    }
}
