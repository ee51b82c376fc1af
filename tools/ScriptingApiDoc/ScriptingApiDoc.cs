// Writes docs/SCRIPTING-API.md: the messages the engine sends to scripts, in
// the order a frame sends them, and every public type and member of the
// engine assembly, read from the built assembly by reflection.
//
//   mono ScriptingApiDoc.exe NivexEngine.dll SOURCE_ROOT OUT.md
//
// A type or member that carries a doc comment (/// <summary>) in
// managed/engine gets its text on the page: the compiler writes the
// comments beside the assembly (NivexEngine.xml), and a comment that names
// nothing the page lists fails the tool.
//
// The messages are described in the table below; the engine's own lists of
// them (Runtime/BaseClasses/MessageIdentifier.cpp, the fixed methods of
// Runtime/Mono/MonoScript.cpp, the mouse messages of
// managed/engine/Input/MouseMessageDispatcher.cs) are read from SOURCE_ROOT,
// and a message the engine sends that the table does not describe (or one
// the table describes that the engine no longer sends) fails the tool, so
// the page cannot fall behind the engine.

using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Text;
using System.Text.RegularExpressions;

static class ScriptingApiDoc
{
    // A message a script component receives: its name, its parameters, when
    // it comes. In the order of a script's life and of a frame.
    struct Message
    {
        public string Section, Name, Parameters, When;
        public Message(string section, string name, string parameters, string when)
        {
            Section = section; Name = name; Parameters = parameters; When = when;
        }
    }

    static readonly Message[] Messages = {
        new Message("A script's life", "Awake", "",
            "once, when the object is loaded, instantiated or made, or when its game object is first activated; before any Start"),
        new Message("A script's life", "OnEnable", "",
            "after Awake, and each time the component is enabled or its game object activated"),
        new Message("A script's life", "Start", "",
            "once, before the script's first FixedUpdate, Update, LateUpdate or OnGUI: in the next pass after its Awake (after input, in a fixed step or after Update); may be a coroutine (IEnumerator)"),
        new Message("A script's life", "Main", "",
            "a coroutine (IEnumerator) started like Start, before it"),
        new Message("A script's life", "OnDisable", "",
            "each time the component is disabled or its game object deactivated, and before OnDestroy"),
        new Message("A script's life", "OnDestroy", "",
            "when the component or its game object is destroyed, also by a level change"),
        new Message("A script's life", "OnValidate", "",
            "after a component is made or copied in code (not after a load from a level file)"),
        new Message("A frame", "FixedUpdate", "",
            "in every fixed time step (TimeManager \"Fixed Timestep\"), before the physics step; zero or more times a frame"),
        new Message("A frame", "OnTriggerEnter", "Collider other",
            "from the physics step: a trigger collider began to touch another collider"),
        new Message("A frame", "OnTriggerStay", "Collider other", "from the physics step, while they touch"),
        new Message("A frame", "OnTriggerExit", "Collider other", "from the physics step, when they stop touching"),
        new Message("A frame", "OnCollisionEnter", "Collision collision",
            "from the physics step: a rigidbody's collider began to touch another"),
        new Message("A frame", "OnCollisionStay", "Collision collision", "from the physics step, while they touch"),
        new Message("A frame", "OnCollisionExit", "Collision collision", "from the physics step, when they part"),
        new Message("A frame", "OnJointBreak", "float breakForce", "from the physics step: a joint on the object broke"),
        new Message("A frame", "OnControllerColliderHit", "ControllerColliderHit hit",
            "during CharacterController.Move: the controller hit a collider"),
        new Message("A frame", "OnParticleCollision", "GameObject other",
            "when a particle of a colliding particle system hits the object"),
        new Message("A frame", "OnMouseEnter", "",
            "after input and OnGUI's touches, before Update: the pointer (a touch) came over the object's collider or GUI element; no mouse message goes to an object behind an OnGUI control (a button, a box, a window) the touch went down on"),
        new Message("A frame", "OnMouseOver", "", "every frame the pointer stays over it"),
        new Message("A frame", "OnMouseExit", "", "the pointer left it"),
        new Message("A frame", "OnMouseDown", "", "the pointer went down over it"),
        new Message("A frame", "OnMouseDrag", "", "every frame the pointer stays down after going down over it"),
        new Message("A frame", "OnMouseUp", "", "the pointer went up after going down over it"),
        new Message("A frame", "Update", "",
            "once a frame; then coroutines waiting on yield return null (or a WaitForSeconds that ran out) go on, and Invoke calls due run"),
        new Message("A frame", "LateUpdate", "", "once a frame, after every Update and the animation step"),
        new Message("A frame", "OnPreCull", "", "to a script on a camera, before the camera culls"),
        new Message("A frame", "OnBecameVisible", "", "a renderer of the object came into some camera's view"),
        new Message("A frame", "OnBecameInvisible", "", "a renderer of the object left every camera's view"),
        new Message("A frame", "OnWillRenderObject", "", "to a script beside a renderer, once for each camera that will draw it"),
        new Message("A frame", "OnPreRender", "", "to a script on a camera, before the camera draws"),
        new Message("A frame", "OnPostRender", "", "to a script on a camera, after the camera has drawn"),
        new Message("A frame", "OnRenderObject", "", "to every script that declares it, after each camera has drawn"),
        new Message("A frame", "OnRenderImage", "RenderTexture source, RenderTexture destination",
            "to a script on a camera, after it has drawn: filter source into destination"),
        new Message("A frame", "OnGUI", "",
            "after the cameras, once for each GUI event (layout, repaint, input), GUI.depth ordering the scripts; then coroutines waiting on WaitForEndOfFrame go on"),
        new Message("Levels and the application", "OnLevelWasLoaded", "int level",
            "to the scripts of every active object (the new level's and those DontDestroyOnLoad kept) once a level has loaded, before the new level's scripts Start; level is its index"),
        new Message("Levels and the application", "OnApplicationPause", "bool paused",
            "when the player is paused (true) and resumed (false)"),
        new Message("Levels and the application", "OnApplicationQuit", "", "to every script before the player quits"),
        new Message("Networking", "OnServerInitialized", "NetworkPlayer player", "Network.InitializeServer finished"),
        new Message("Networking", "OnPlayerConnected", "NetworkPlayer player", "on the server: a player connected"),
        new Message("Networking", "OnPlayerDisconnected", "NetworkPlayer player", "on the server: a player left"),
        new Message("Networking", "OnConnectedToServer", "", "on a client: the connection stands"),
        new Message("Networking", "OnDisconnectedFromServer", "NetworkDisconnection info", "on a client: the connection ended"),
        new Message("Networking", "OnFailedToConnect", "NetworkConnectionError error", "on a client: the connection failed"),
        new Message("Networking", "OnFailedToConnectToMasterServer", "NetworkConnectionError error",
            "the master server could not be reached"),
        new Message("Networking", "OnDisconnectedFromMasterServer", "NetworkDisconnection info",
            "the connection to the master server ended"),
        new Message("Networking", "OnMasterServerEvent", "MasterServerEvent event", "an answer of the master server"),
        new Message("Networking", "OnSerializeNetworkView", "BitStream stream, NetworkMessageInfo info",
            "to a script a NetworkView observes, when its state is sent or received"),
        new Message("Networking", "OnNetworkInstantiate", "NetworkMessageInfo info",
            "to the scripts of an object made by Network.Instantiate"),
    };

    // The types a first game's scripts use, what for, and members to look
    // at first; each must be a public type of the assembly with those
    // public members.
    static readonly string[][] StartingPoints = {
        new[] {"MonoBehaviour", "the base of every script", "Invoke", "StartCoroutine"},
        new[] {"GameObject", "objects", "CreatePrimitive", "AddComponent", "GetComponent", "Find", "active"},
        new[] {"Transform", "place, turn and scale", "position", "Rotate", "Translate", "parent"},
        new[] {"Object", "made and destroyed", "Instantiate", "Destroy", "DontDestroyOnLoad"},
        new[] {"Time", "the frame's clock", "deltaTime", "time", "timeScale"},
        new[] {"Input", "touches and the mouse", "touchCount", "GetTouch", "mousePosition", "GetMouseButtonDown"},
        new[] {"GUI", "controls drawn in OnGUI", "Label", "Button", "skin", "matrix"},
        new[] {"PlayerPrefs", "values kept from one run to the next", "GetInt", "SetInt", "Save"},
        new[] {"Application", "levels and the player", "LoadLevel", "loadedLevel", "Quit"},
        new[] {"Screen", "the screen's size and turn", "width", "height", "orientation"},
        new[] {"Debug", "the player's console", "Log"},
    };

    // Names in the engine's lists that no script receives as a message.
    static readonly Dictionary<string, string> NotMessages = new Dictionary<string, string> {
        {"OnDisableINTERNAL", "the engine's own clean-up after OnDisable"},
        {"OnDrawGizmos", "no editor draws gizmos in the player"},
        {"ShiftLightmapIndex", "sent by additive level loads to the engine's renderers"},
        {"SetLightmapIndex", "sent by the lightmap settings to the engine's renderers"},
        {"OnTerrainChanged", "no terrain in the player"},
        {"OnApplicationFocus", "the player sends no focus changes"},
    };

    static int Main(string[] args)
    {
        if (args.Length != 3)
        {
            Console.Error.WriteLine("Usage: mono ScriptingApiDoc.exe NivexEngine.dll SOURCE_ROOT OUT.md");
            return 2;
        }
        List<string> faults = CheckMessages(args[1]);
        if (faults.Count > 0)
        {
            foreach (string fault in faults)
                Console.Error.WriteLine(fault);
            return 1;
        }
        Assembly assembly = Assembly.LoadFrom(args[0]);
        foreach (string[] point in StartingPoints)
        {
            Type type = assembly.GetType("NivexEngine." + point[0]);
            if (type == null || !type.IsPublic)
                faults.Add("tools/ScriptingApiDoc/ScriptingApiDoc.cs starts from NivexEngine." + point[0] +
                           ", which the assembly does not hold");
            else
                foreach (string member in point.Skip(2))
                    if (type.GetMember(member, BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static).Length == 0)
                        faults.Add("tools/ScriptingApiDoc/ScriptingApiDoc.cs names " + point[0] + "." + member +
                                   ", which is no public member");
        }
        if (faults.Count > 0)
        {
            foreach (string fault in faults)
                Console.Error.WriteLine(fault);
            return 1;
        }
        string docFile = Path.ChangeExtension(args[0], ".xml");
        if (!File.Exists(docFile))
        {
            Console.Error.WriteLine(docFile + ": no doc comments beside the assembly (mcs -doc)");
            return 1;
        }
        Summaries = ReadSummaries(docFile);
        var page = new StringBuilder();
        WriteIntroduction(page);
        WriteMessages(page);
        WriteTypes(page, assembly);
        foreach (string unused in Summaries.Keys.Where(k => !UsedSummaries.Contains(k)).OrderBy(k => k, StringComparer.Ordinal))
            faults.Add(docFile + ": the doc comment of " + unused + " names nothing the page lists");
        if (faults.Count > 0)
        {
            foreach (string fault in faults)
                Console.Error.WriteLine(fault);
            return 1;
        }
        File.WriteAllText(args[2], page.ToString().Replace("\r", ""), new UTF8Encoding(false));
        return 0;
    }

    // ------------------------------------------------------------------
    // The engine's own lists of messages.

    // The parameter a message identifier declares, by the number the engine
    // gives it (a class ID or one of MessageIdentifier's parameter kinds),
    // as the managed type a script's method takes.
    static readonly Dictionary<string, string> ParameterTypes = new Dictionary<string, string> {
        {"0", ""}, {"1", "GameObject"}, {"56", "Collider"}, {"100000", "int"}, {"100001", "bool"},
        {"100002", "float"}, {"100003", "ControllerColliderHit"}, {"100004", "Collision"},
    };

    // Every message the engine sends scripts; the parameter types of those
    // MessageIdentifier.cpp declares (null where the engine's list says none).
    static Dictionary<string, string> EngineMessages(string root, List<string> faults)
    {
        var messages = new Dictionary<string, string>();
        string identifiers = ReadSource(root, "Runtime/BaseClasses/MessageIdentifier.cpp", faults);
        foreach (Match match in Regex.Matches(identifiers,
                     "MessageIdentifier\\s+k\\w+\\(\\s*\"(\\w+)\"\\s*,\\s*([^,]*kMessageToScripts[^,]*)" +
                     "(?:,\\s*(\\d+)\\s*(?:,\\s*\"(\\w+)\")?)?\\s*\\)"))
        {
            string number = match.Groups[3].Success ? match.Groups[3].Value : "0";
            string type;
            if (match.Groups[4].Success)
                type = match.Groups[4].Value;
            else if (!ParameterTypes.TryGetValue(number, out type))
            {
                faults.Add("Runtime/BaseClasses/MessageIdentifier.cpp: \"" + match.Groups[1].Value +
                           "\" takes a parameter of kind " + number + ", which tools/ScriptingApiDoc does not know");
                type = "";
            }
            messages[match.Groups[1].Value] = type;
        }
        string script = ReadSource(root, "Runtime/Mono/MonoScript.cpp", faults);
        Match slots = Regex.Match(script, "kFixedSlotNames\\[[^\\]]*\\]\\s*=\\s*\\{([^}]*)\\}");
        if (!slots.Success)
            faults.Add("Runtime/Mono/MonoScript.cpp: no kFixedSlotNames table");
        foreach (Match name in Regex.Matches(slots.Groups[1].Value, "\"(\\w+)\""))
            if (!messages.ContainsKey(name.Groups[1].Value))
                messages[name.Groups[1].Value] = null;
        string mouse = ReadSource(root, "managed/engine/Input/MouseMessageDispatcher.cs", faults);
        foreach (Match name in Regex.Matches(mouse, "\"(OnMouse\\w+)\""))
            messages[name.Groups[1].Value] = "";
        return messages;
    }

    static string ReadSource(string root, string file, List<string> faults)
    {
        string path = Path.Combine(root, file);
        if (File.Exists(path))
            return File.ReadAllText(path);
        faults.Add(file + ": cannot be read below " + root);
        return "";
    }

    static List<string> CheckMessages(string root)
    {
        var faults = new List<string>();
        Dictionary<string, string> engine = EngineMessages(root, faults);
        var described = new HashSet<string>(Messages.Select(m => m.Name));
        foreach (Message message in Messages)
        {
            string type;
            if (!engine.TryGetValue(message.Name, out type) || type == null)
                continue;
            string declared = message.Parameters.Split(' ')[0];
            if (declared != type)
                faults.Add("tools/ScriptingApiDoc/ScriptingApiDoc.cs describes \"" + message.Name + "(" +
                           message.Parameters + ")\", but the engine sends it " +
                           (type == "" ? "no parameter" : "a " + type));
        }
        foreach (string name in engine.Keys)
            if (!described.Contains(name) && !NotMessages.ContainsKey(name))
                faults.Add("the engine sends scripts \"" + name +
                           "\", which tools/ScriptingApiDoc/ScriptingApiDoc.cs does not describe");
        foreach (string name in described)
            if (!engine.ContainsKey(name))
                faults.Add("tools/ScriptingApiDoc/ScriptingApiDoc.cs describes \"" + name +
                           "\", which the engine does not send");
        return faults;
    }

    // ------------------------------------------------------------------
    // The doc comments, by the compiler's member names ("T:NivexEngine.Collision",
    // "P:NivexEngine.Collision.relativeVelocity"): each summary as one line.

    static Dictionary<string, string> Summaries = new Dictionary<string, string>();
    static readonly HashSet<string> UsedSummaries = new HashSet<string>();

    static Dictionary<string, string> ReadSummaries(string file)
    {
        var summaries = new Dictionary<string, string>();
        var document = new System.Xml.XmlDocument();
        document.Load(file);
        foreach (System.Xml.XmlElement member in document.SelectNodes("/doc/members/member"))
        {
            var summary = member.SelectSingleNode("summary") as System.Xml.XmlElement;
            if (summary == null)
                continue;
            string text = Regex.Replace(summary.InnerXml, "<c>(.*?)</c>", "`$1`");
            text = Regex.Replace(text, "<[^>]*>", "");
            text = System.Net.WebUtility.HtmlDecode(Regex.Replace(text, "\\s+", " ").Trim());
            if (text.Length > 0)
                summaries[member.GetAttribute("name")] = text;
        }
        return summaries;
    }

    // The summary of the member of that compiler name, or null.
    static string Summary(string name)
    {
        string text;
        if (name == null || !Summaries.TryGetValue(name, out text))
            return null;
        UsedSummaries.Add(name);
        return text;
    }

    static string DocTypeName(Type type)
    {
        return type.FullName.Replace('+', '.');
    }

    static string DocName(MemberInfo member)
    {
        string owner = DocTypeName(member.DeclaringType);
        if (member is PropertyInfo && ((PropertyInfo)member).GetIndexParameters().Length == 0)
            return "P:" + owner + "." + member.Name;
        if (member is FieldInfo)
            return "F:" + owner + "." + member.Name;
        if (member is EventInfo)
            return "E:" + owner + "." + member.Name;
        var method = member as MethodBase;
        if (method == null || method.IsGenericMethodDefinition || method.DeclaringType.IsGenericType)
            return null;
        ParameterInfo[] parameters = method.GetParameters();
        if (parameters.Any(p => p.ParameterType.ContainsGenericParameters))
            return null;
        string name = method is ConstructorInfo ? (method.IsStatic ? "#cctor" : "#ctor") : method.Name;
        string list = parameters.Length == 0 ? "" :
            "(" + string.Join(",", parameters.Select(p => p.ParameterType.IsByRef
                                                              ? DocTypeName(p.ParameterType.GetElementType()) + "@"
                                                              : DocTypeName(p.ParameterType))) + ")";
        return "M:" + owner + "." + name + list;
    }

    // ------------------------------------------------------------------
    // The page.

    static void WriteIntroduction(StringBuilder page)
    {
        page.Append("# Scripting API\n\n");
        page.Append("Written by `tools/ScriptingApiDoc` from the built `NivexEngine.dll`; do not edit it by hand\n");
        page.Append("(the ctest `ScriptingApiPage` fails when it differs from what the tool writes; the build\n");
        page.Append("target `scripting_api_page` writes it anew).\n\n");
        page.Append("A script is a C# class deriving from `MonoBehaviour`, compiled against `NivexEngine.dll`\n");
        page.Append("(namespace `NivexEngine`) and put on an object of a scene or prefab as\n");
        page.Append("`{\"script\": \"ClassName\"}` (docs/CONTENT-FORMAT.md). Its public fields are set from the\n");
        page.Append("description by their names. [docs/FIRST-GAME.md](FIRST-GAME.md) shows a first game.\n\n");
        page.Append("Where a first game's scripts start:\n\n");
        foreach (string[] point in StartingPoints)
            page.Append("- [`").Append(point[0]).Append("`](#").Append(point[0].ToLowerInvariant()).Append("), ")
                .Append(point[1]).Append(": ")
                .Append(string.Join(", ", point.Skip(2).Select(m => "`" + m + "`"))).Append("\n");
        page.Append("\n");
    }

    static void WriteMessages(StringBuilder page)
    {
        page.Append("## Messages a script receives\n\n");
        page.Append("The engine calls these methods by name on a script that declares them (any access,\n");
        page.Append("parameters as shown or none). A frame sends them in the order listed under \"A frame\":\n");
        page.Append("the fixed steps with the physics messages, OnGUI for the frame's touches and keys, the\n");
        page.Append("mouse messages, Update, LateUpdate, the\n");
        page.Append("cameras' messages, then OnGUI. Invoke and InvokeRepeating calls run once due, in a fixed\n");
        page.Append("step after the physics step, after Update or after LateUpdate; a coroutine goes on after\n");
        page.Append("Update (`yield return null`, WaitForSeconds), in the fixed step (WaitForFixedUpdate) or\n");
        page.Append("after OnGUI (WaitForEndOfFrame).\n");
        string section = null;
        foreach (Message message in Messages)
        {
            if (message.Section != section)
            {
                section = message.Section;
                page.Append("\n### ").Append(section).Append("\n\n");
                page.Append("| Message | When |\n|---|---|\n");
            }
            page.Append("| `").Append(message.Name).Append("(").Append(message.Parameters).Append(")` | ")
                .Append(message.When).Append(" |\n");
        }
        page.Append("\nNamed by the engine but never sent to a script by the player: ");
        page.Append(string.Join("; ", NotMessages.Where(n => !n.Key.EndsWith("INTERNAL"))
                                          .OrderBy(n => n.Key, StringComparer.Ordinal)
                                          .Select(n => "`" + n.Key + "` (" + n.Value + ")")));
        page.Append(".\n\n");
    }

    static void WriteTypes(StringBuilder page, Assembly assembly)
    {
        Type[] types = assembly.GetExportedTypes()
                           .Where(t => !IsCompilerGenerated(t))
                           .OrderBy(t => t.Namespace, StringComparer.Ordinal)
                           .ThenBy(t => TypeName(t), StringComparer.Ordinal)
                           .ToArray();
        page.Append("## Types\n\n");
        page.Append("Every public type, by name; under each its own public and protected members (inherited\n");
        page.Append("ones are listed under the base type). Namespace `NivexEngine` unless a heading names\n");
        page.Append("another.\n");
        foreach (Type type in types)
            WriteType(page, type);
    }

    static string QualifiedName(Type type)
    {
        return type.Namespace == "NivexEngine" ? TypeName(type) : type.Namespace + "." + TypeName(type);
    }

    static void WriteType(StringBuilder page, Type type)
    {
        page.Append("\n### ").Append(QualifiedName(type)).Append("\n\n");
        page.Append("`").Append(Declaration(type)).Append("`\n");
        string typeSummary = Summary("T:" + DocTypeName(type));
        if (typeSummary != null)
            page.Append("\n").Append(typeSummary).Append("\n");
        var lines = new List<string>();
        // The doc comment's text of a line's member.
        var notes = new Dictionary<string, string>();
        Action<string, MemberInfo> note = (line, member) => {
            string text = Summary(DocName(member));
            if (text != null)
                notes[line] = text;
        };
        const BindingFlags declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                      BindingFlags.Static | BindingFlags.DeclaredOnly;
        if (type.IsEnum)
        {
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.Static))
            {
                lines.Add(field.Name + " = " + Convert.ToInt64(field.GetRawConstantValue()));
                note(lines.Last(), field);
            }
        }
        else if (typeof(Delegate).IsAssignableFrom(type))
        {
            MethodInfo invoke = type.GetMethod("Invoke");
            lines.Add(TypeName(invoke.ReturnType) + " " + TypeName(type) + "(" + Parameters(invoke) + ")");
        }
        else
        {
            foreach (ConstructorInfo constructor in type.GetConstructors(declared).Where(Visible))
            {
                lines.Add(Prefix(constructor) + TypeName(type).Split('<')[0] + "(" + Parameters(constructor) + ")");
                note(lines.Last(), constructor);
            }
            foreach (FieldInfo field in type.GetFields(declared).Where(f => Visible(f) && !IsCompilerGenerated(f)))
            {
                lines.Add(FieldLine(field));
                note(lines.Last(), field);
            }
            foreach (PropertyInfo property in type.GetProperties(declared))
            {
                string line = PropertyLine(property);
                if (line == null)
                    continue;
                lines.Add(line);
                note(line, property);
            }
            foreach (EventInfo e in type.GetEvents(declared))
            {
                MethodInfo add = e.GetAddMethod(true);
                if (add == null || !Visible(add))
                    continue;
                lines.Add(Prefix(add) + "event " + TypeName(e.EventHandlerType) + " " + e.Name);
                note(lines.Last(), e);
            }
            // Finalize is the destructor, which no script calls.
            foreach (MethodInfo method in type.GetMethods(declared).Where(m => Visible(m) && m.Name != "Finalize" &&
                                                                              (!m.IsSpecialName || m.Name.StartsWith("op_"))))
            {
                lines.Add(MethodLine(method));
                note(lines.Last(), method);
            }
        }
        if (lines.Count == 0)
            return;
        page.Append("\n");
        // Constructors first, then by text, so that the page stays put.
        Action<string> write = line => {
            string text;
            page.Append("- `").Append(line).Append("`");
            if (notes.TryGetValue(line, out text))
                page.Append(": ").Append(text);
            page.Append("\n");
        };
        foreach (string line in type.IsEnum ? lines : lines.Take(0).ToList())
            write(line);
        if (!type.IsEnum)
        {
            string constructorName = TypeName(type).Split('<')[0] + "(";
            foreach (string line in lines.Where(l => IsConstructorLine(l, constructorName)).OrderBy(l => l, StringComparer.Ordinal)
                         .Concat(lines.Where(l => !IsConstructorLine(l, constructorName)).OrderBy(SortKey, StringComparer.Ordinal)))
                write(line);
        }
    }

    static bool IsConstructorLine(string line, string constructorName)
    {
        string rest = line.StartsWith("protected ") ? line.Substring(10) : line;
        rest = rest.StartsWith("static ") ? rest.Substring(7) : rest;
        return rest.StartsWith(constructorName);
    }

    // Members sort by name, whatever their modifiers and type.
    static string SortKey(string line)
    {
        Match name = Regex.Match(line, "(?:operator \\S+|[\\w.]+)(?=(?:<[^(]*>)?\\(| \\{|$| =)");
        string key = name.Success ? name.Value : line;
        return key + "\u0001" + line;
    }

    static bool Visible(MethodBase method)
    {
        return method.IsPublic || method.IsFamily || method.IsFamilyOrAssembly;
    }

    static bool Visible(FieldInfo field)
    {
        return field.IsPublic || field.IsFamily || field.IsFamilyOrAssembly;
    }

    static bool IsCompilerGenerated(MemberInfo member)
    {
        return member.GetCustomAttributes(typeof(System.Runtime.CompilerServices.CompilerGeneratedAttribute), false).Length > 0 ||
               member.Name.Contains("<");
    }

    static string Prefix(MethodBase method)
    {
        string prefix = method.IsPublic ? "" : "protected ";
        if (method.IsStatic)
            prefix += "static ";
        else if (method.IsAbstract && !method.DeclaringType.IsInterface)
            prefix += "abstract ";
        else if (method.IsVirtual && !method.IsFinal && !method.DeclaringType.IsInterface)
        {
            MethodInfo info = method as MethodInfo;
            bool overrides = info != null && info.GetBaseDefinition().DeclaringType != info.DeclaringType;
            prefix += overrides ? "override " : "virtual ";
        }
        return prefix;
    }

    static string Declaration(Type type)
    {
        string kind = type.IsEnum ? "enum" : type.IsValueType ? "struct" : type.IsInterface ? "interface"
                    : typeof(Delegate).IsAssignableFrom(type) ? "delegate" : "class";
        string modifiers = "";
        if (kind == "class" && type.IsAbstract && type.IsSealed)
            modifiers = "static ";
        else if (kind == "class" && type.IsAbstract)
            modifiers = "abstract ";
        else if (kind == "class" && type.IsSealed)
            modifiers = "sealed ";
        string text = modifiers + kind + " " + TypeName(type);
        var bases = new List<string>();
        if (kind == "class" && type.BaseType != null && type.BaseType != typeof(object))
            bases.Add(TypeName(type.BaseType));
        if (kind == "enum" && Enum.GetUnderlyingType(type) != typeof(int))
            bases.Add(TypeName(Enum.GetUnderlyingType(type)));
        if (kind != "enum" && kind != "delegate")
        {
            IEnumerable<Type> inherited = type.BaseType != null ? type.BaseType.GetInterfaces() : new Type[0];
            bases.AddRange(type.GetInterfaces().Except(inherited).Select(TypeName).OrderBy(n => n, StringComparer.Ordinal));
        }
        if (bases.Count > 0)
            text += " : " + string.Join(", ", bases);
        return text;
    }

    static string FieldLine(FieldInfo field)
    {
        string prefix = field.IsPublic ? "" : "protected ";
        if (field.IsLiteral)
            return prefix + "const " + TypeName(field.FieldType) + " " + field.Name + " = " + Literal(field.GetRawConstantValue());
        if (field.IsStatic)
            prefix += field.IsInitOnly ? "static readonly " : "static ";
        else if (field.IsInitOnly)
            prefix += "readonly ";
        return prefix + TypeName(field.FieldType) + " " + field.Name;
    }

    static string Literal(object value)
    {
        if (value is string)
            return "\"" + value + "\"";
        if (value is bool)
            return (bool)value ? "true" : "false";
        if (value is float)
            return ((float)value).ToString("R", System.Globalization.CultureInfo.InvariantCulture) + "f";
        if (value is double)
            return ((double)value).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        return Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture);
    }

    static string PropertyLine(PropertyInfo property)
    {
        MethodInfo get = property.GetGetMethod(true), set = property.GetSetMethod(true);
        bool showGet = get != null && Visible(get), showSet = set != null && Visible(set);
        if (!showGet && !showSet)
            return null;
        MethodInfo accessor = showGet ? get : set;
        ParameterInfo[] index = property.GetIndexParameters();
        string name = index.Length > 0 ? "this[" + string.Join(", ", index.Select(Parameter)) + "]" : property.Name;
        string accessors = (showGet ? "get; " : "") + (showSet ? (showGet && !set.IsPublic && get.IsPublic ? "protected set; " : "set; ") : "");
        return Prefix(accessor) + TypeName(property.PropertyType) + " " + name + " { " + accessors + "}";
    }

    static readonly Dictionary<string, string> Operators = new Dictionary<string, string> {
        {"op_Addition", "+"}, {"op_Subtraction", "-"}, {"op_Multiply", "*"}, {"op_Division", "/"},
        {"op_UnaryNegation", "-"}, {"op_Equality", "=="}, {"op_Inequality", "!="}, {"op_Implicit", "implicit"},
        {"op_Explicit", "explicit"}, {"op_LessThan", "<"}, {"op_GreaterThan", ">"}, {"op_LessThanOrEqual", "<="},
        {"op_GreaterThanOrEqual", ">="}, {"op_Modulus", "%"}, {"op_UnaryPlus", "+"}, {"op_LogicalNot", "!"},
        {"op_True", "true"}, {"op_False", "false"}, {"op_BitwiseAnd", "&"}, {"op_BitwiseOr", "|"},
    };

    static string MethodLine(MethodInfo method)
    {
        string name = method.Name;
        string op;
        if (name.StartsWith("op_") && Operators.TryGetValue(name, out op))
        {
            if (op == "implicit" || op == "explicit")
                return Prefix(method) + op + " operator " + TypeName(method.ReturnType) + "(" + Parameters(method) + ")";
            name = "operator " + op;
        }
        if (method.IsGenericMethodDefinition)
            name += "<" + string.Join(", ", method.GetGenericArguments().Select(a => a.Name)) + ">";
        string text = Prefix(method) + TypeName(method.ReturnType) + " " + name + "(" + Parameters(method) + ")";
        if (method.IsGenericMethodDefinition)
        {
            foreach (Type argument in method.GetGenericArguments())
            {
                Type[] constraints = argument.GetGenericParameterConstraints();
                if (constraints.Length > 0)
                    text += " where " + argument.Name + " : " + string.Join(", ", constraints.Select(TypeName));
            }
        }
        return text;
    }

    static string Parameters(MethodBase method)
    {
        return string.Join(", ", method.GetParameters().Select(Parameter));
    }

    static string Parameter(ParameterInfo parameter)
    {
        Type type = parameter.ParameterType;
        string prefix = "";
        if (type.IsByRef)
        {
            prefix = parameter.IsOut ? "out " : "ref ";
            type = type.GetElementType();
        }
        if (parameter.GetCustomAttributes(typeof(ParamArrayAttribute), false).Length > 0)
            prefix = "params ";
        string text = prefix + TypeName(type) + " " + parameter.Name;
        if (parameter.IsOptional && parameter.RawDefaultValue != DBNull.Value && parameter.RawDefaultValue != Missing.Value)
            text += " = " + (parameter.RawDefaultValue == null ? "null" : Literal(parameter.RawDefaultValue));
        return text;
    }

    static readonly Dictionary<Type, string> Keywords = new Dictionary<Type, string> {
        {typeof(void), "void"}, {typeof(bool), "bool"}, {typeof(byte), "byte"}, {typeof(sbyte), "sbyte"},
        {typeof(short), "short"}, {typeof(ushort), "ushort"}, {typeof(int), "int"}, {typeof(uint), "uint"},
        {typeof(long), "long"}, {typeof(ulong), "ulong"}, {typeof(float), "float"}, {typeof(double), "double"},
        {typeof(char), "char"}, {typeof(string), "string"}, {typeof(object), "object"}, {typeof(decimal), "decimal"},
    };

    static string TypeName(Type type)
    {
        string keyword;
        if (Keywords.TryGetValue(type, out keyword))
            return keyword;
        if (type.IsArray)
            return TypeName(type.GetElementType()) + "[" + new string(',', type.GetArrayRank() - 1) + "]";
        if (type.IsByRef)
            return TypeName(type.GetElementType());
        if (type.IsGenericParameter)
            return type.Name;
        if (type.IsGenericType && type.GetGenericTypeDefinition() == typeof(Nullable<>))
            return TypeName(type.GetGenericArguments()[0]) + "?";
        string name = type.Name;
        int tick = name.IndexOf('`');
        if (tick >= 0)
            name = name.Substring(0, tick);
        if (type.IsGenericType)
            name += "<" + string.Join(", ", type.GetGenericArguments().Select(TypeName)) + ">";
        if (type.IsNested && !type.IsGenericParameter)
            name = TypeName(type.DeclaringType) + "." + name;
        return name;
    }
}
