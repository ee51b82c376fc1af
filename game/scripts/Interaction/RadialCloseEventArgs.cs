using System;

// What a radial menu reports: the item chosen or highlighted, -1 for none.
public class RadialCloseEventArgs : EventArgs
{
    public int Index;

    public RadialCloseEventArgs(int index)
    {
        Index = index;
    }
}
