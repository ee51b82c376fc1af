#!/usr/bin/env python3
"""Writes the engine's internal-call registration table from its manifest.

usage: generate-internal-calls.py MANIFEST OUTPUT.cpp

The manifest lists registration names ("Namespace.Class::member") under
"[Area]" headers, in registration order. For each name the table declares the
native body by its C name and defines one registration function that hands
the name and the body's address to the runtime; RegisterEngineInternalCalls
calls them in manifest order. A name without a body fails at link time.

C name of a body: the class (with its namespace unless it is "NivexEngine",
'.' and '/' turned into '_'), "_CUSTOM_", then the member with '.' removed
(".ctor" becomes "ctor"). "NivexEngine.Time::get_deltaTime" is
Time_CUSTOM_get_deltaTime.
"""

import re
import sys

NAME = re.compile(r"^([A-Za-z_][A-Za-z0-9_.]*)\.([A-Za-z_][A-Za-z0-9_/]*)::(\.?[A-Za-z_][A-Za-z0-9_]*)$")


def c_name(namespace, klass, member):
    prefix = "" if namespace == "NivexEngine" else namespace.replace(".", "_") + "_"
    return prefix + klass.replace("/", "_") + "_CUSTOM_" + member.replace(".", "")


def parse(path):
    entries = []
    area = None
    seen = set()
    with open(path, encoding="utf-8") as manifest:
        for number, raw in enumerate(manifest, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                area = line[1:-1].strip()
                continue
            match = NAME.match(line)
            if match is None or area is None:
                sys.exit("%s:%d: not an internal-call name under an area: %s" % (path, number, line))
            if line in seen:
                sys.exit("%s:%d: registered twice: %s" % (path, number, line))
            seen.add(line)
            entries.append((area, line, c_name(*match.groups())))
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    entries = parse(sys.argv[1])
    out = []
    out.append("// Written by tools/generate-internal-calls.py from managed/engine/InternalCalls.manifest.")
    out.append("// Do not edit: change the manifest.")
    out.append("#include <cstddef>")
    out.append("")
    out.append("#include \"Runtime/Export/InternalCallRegistration.h\"")
    out.append("")
    out.append("extern \"C\"")
    out.append("{")
    for area, name, function in entries:
        out.append("void %s();  // %s" % (function, area))
    out.append("}")
    out.append("")
    out.append("namespace")
    out.append("{")
    for index, (area, name, function) in enumerate(entries):
        out.append("void RegisterInternalCall%d()" % index)
        out.append("{")
        out.append("    AddEngineInternalCall(\"%s\", reinterpret_cast<const void*>(&%s));" % (name, function))
        out.append("}")
    out.append("")
    out.append("const char* const kInternalCallNames[] = {")
    for area, name, function in entries:
        out.append("    \"%s\"," % name)
    out.append("    nullptr,")
    out.append("};")
    out.append("}")
    out.append("")
    out.append("void RegisterEngineInternalCalls()")
    out.append("{")
    for index, entry in enumerate(entries):
        out.append("    RegisterInternalCall%d();" % index)
    out.append("}")
    out.append("")
    out.append("const char* const* GetEngineInternalCallNames(size_t* count)")
    out.append("{")
    out.append("    if (count != nullptr)")
    out.append("        *count = %d;" % len(entries))
    out.append("    return kInternalCallNames;")
    out.append("}")
    text = "\n".join(out) + "\n"
    try:
        with open(sys.argv[2], encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8") as output:
        output.write(text)


if __name__ == "__main__":
    main()
