using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    public static class NetworkApiTests
    {
        static NetworkViewID MakeViewID(int levelPrefix, int id, int type)
        {
            object boxed = new NetworkViewID();
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(NetworkViewID).GetField("m_LevelPrefix", flags).SetValue(boxed, levelPrefix);
            typeof(NetworkViewID).GetField("m_ID", flags).SetValue(boxed, id);
            typeof(NetworkViewID).GetField("m_Type", flags).SetValue(boxed, type);
            return (NetworkViewID)boxed;
        }

        [Test]
        public static void PlayersCompareByIndexAndPrintIt()
        {
            Check.Equal("-1", NetworkPlayer.unassigned.ToString(), "unassigned player");
            Check.Equal(-1, NetworkPlayer.unassigned.GetHashCode(), "hash");
            Check.True(!NetworkPlayer.unassigned.Equals((object)NetworkViewID.unassigned), "a view ID is no player");
            Check.True(NetworkPlayer.unassigned.Equals((object)NetworkPlayer.unassigned), "boxed player");
            Check.True(NetworkPlayer.unassigned == Network.player, "not connected: no player index");
            Check.Equal(0, Network.connections.Length, "no connections");
            Check.Equal(NetworkPeerType.Disconnected, Network.peerType, "disconnected");
        }

        [Test]
        public static void ViewIDsCompareAllThreeWordsAndPrintTheirKind()
        {
            NetworkViewID scene = MakeViewID(2, 5, 1);
            Check.Equal("SceneID: 5 Level Prefix: 2", scene.ToString(), "scene text");
            Check.Equal(6, scene.GetHashCode(), "hash");
            Check.Equal("AllocatedID: 0", NetworkViewID.unassigned.ToString(), "unassigned text");
            Check.True(scene == MakeViewID(2, 5, 1), "equal words");
            Check.True(scene != MakeViewID(3, 5, 1), "another prefix");
            Check.True(scene.Equals((object)MakeViewID(2, 5, 1)), "boxed view ID");
            Check.True(!scene.Equals((object)NetworkPlayer.unassigned), "a player is no view ID");
        }
    }
}
