using System;
using System.Collections.Generic;

namespace NivexEngine
{
    // Attribute queries on script classes for the native side.
    internal static class AttributeHelperEngine
    {
        // The component types a script class requires, walking its chain up to
        // MonoBehaviour. A class directly below MonoBehaviour with exactly one
        // requirement gets the attribute's three slots as they are, nulls
        // included; the native caller accepts null entries.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> list = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(ComponentRequirementAttribute), false);
                foreach (object attribute in attributes)
                {
                    ComponentRequirementAttribute requirement = (ComponentRequirementAttribute)attribute;
                    if (list == null && attributes.Length == 1 && klass.BaseType == typeof(MonoBehaviour))
                        return new Type[] { requirement.m_Type0, requirement.m_Type1, requirement.m_Type2 };
                    if (list == null)
                        list = new List<Type>();
                    if (requirement.m_Type0 != null)
                        list.Add(requirement.m_Type0);
                    if (requirement.m_Type1 != null)
                        list.Add(requirement.m_Type1);
                    if (requirement.m_Type2 != null)
                        list.Add(requirement.m_Type2);
                }
                klass = klass.BaseType;
            }
            return list == null ? null : list.ToArray();
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(EditorScriptMarkerAttribute), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
