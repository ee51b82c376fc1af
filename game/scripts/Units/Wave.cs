using System;
using System.Collections.Generic;
using NivexEngine;

// A number of copies of one unit prefab, sent one after another.
[Serializable]
public class WaveGroup
{
    public GameObject Prefab;
    public int Count;

    public WaveGroup()
    {
    }

    public WaveGroup(int count, GameObject prefab)
    {
        Count = count;
        Prefab = prefab;
    }
}

// One wave of a spawner: its groups in the order they come.
[Serializable]
public class Wave
{
    public List<WaveGroup> Groups = new List<WaveGroup>();

    public void Add(WaveGroup group)
    {
        Groups.Add(group);
    }

    public int UnitCount
    {
        get
        {
            int count = 0;
            foreach (WaveGroup group in Groups)
                count += group.Count;
            return count;
        }
    }
}

public class WaveFinishedEventArgs : EventArgs
{
    public readonly int Number;

    public WaveFinishedEventArgs(int number)
    {
        Number = number;
    }
}
