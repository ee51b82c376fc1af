using System;

namespace NivexEngine
{
    // The component types a script needs on its game object; read by
    // AttributeHelperEngine.GetRequiredComponents.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public class ComponentRequirementAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public ComponentRequirementAttribute(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Marks a script class as editor-only.
    public class EditorScriptMarkerAttribute : Attribute
    {
    }

    // Field attributes that the script-field serialization looks up by name.
    public class HideInInspector : Attribute
    {
    }

    public class SerializeField : Attribute
    {
    }

    public class SerializePrivateVariables : Attribute
    {
    }

    // Descriptive attributes for tools; nothing in the player reads them.
    public class ComponentMenuPathAttribute : Attribute
    {
        private string m_MenuPath;
        public ComponentMenuPathAttribute(string menuPath) { m_MenuPath = menuPath; }
        public string menuPath { get { return m_MenuPath; } }
    }

    public class ScriptTooltipAttribute : Attribute
    {
        private string m_Tooltip;
        public ScriptTooltipAttribute(string tooltip) { m_Tooltip = tooltip; }
        public string tooltip { get { return m_Tooltip; } }
    }

    public class RunInEditModeAttribute : Attribute
    {
    }
}
