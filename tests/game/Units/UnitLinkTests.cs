using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Units
{
    public static class UnitLinkTests
    {
        [Test]
        public static void ALinkFindsTheUnitTwoLevelsUpOrNone()
        {
            GameObject unit = new GameObject("Unit");
            Unit owner = (Unit)unit.AddComponent(typeof(Unit));
            GameObject model = new GameObject("Model");
            model.transform.parent = unit.transform;
            GameObject part = new GameObject("Part");
            part.transform.parent = model.transform;
            GameObject loose = new GameObject("Loose");
            try
            {
                Check.True(((UnitLink)part.AddComponent(typeof(UnitLink))).Unit == owner, "the grandparent's unit");
                Check.True(((UnitLink)model.AddComponent(typeof(UnitLink))).Unit == null, "a parent without a grandparent");
                Check.True(((UnitLink)loose.AddComponent(typeof(UnitLink))).Unit == null, "no parent");
            }
            finally
            {
                Object.DestroyImmediate(unit);
                Object.DestroyImmediate(loose);
            }
        }
    }
}
