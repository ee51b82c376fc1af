#!/usr/bin/env python3
"""Writes the engine's internal-call registration table from its manifest.

usage: generate-internal-calls.py MANIFEST OUTPUT.cpp ENTRIES_DIR BODY_FILE...

The manifest lists registration names ("Namespace.Class::member") under
"[Area]" headers, in registration order. Each name's native body is an
`extern "C"` function in one of the BODY_FILEs (Runtime/Export/Generated/*.cpp)
named by its C name.

C name of a body: the class (with its namespace unless it is "NivexEngine",
'.' and '/' turned into '_'), "_CUSTOM_", then the member with '.' removed
(".ctor" becomes "ctor"). "NivexEngine.Time::get_deltaTime" is
Time_CUSTOM_get_deltaTime.

What reaches the runtime is not the body itself but its registration entry
(InternalCallEntry in Runtime/Mono/RecordedException.h): it calls the body and,
once the body has returned, raises the managed exception the body recorded.
The entry must be instantiated where the body's signature is known, so for
every body file this writes ENTRIES_DIR/<File>.entries.inc, which the body file
includes at its end; OUTPUT.cpp registers the entries in manifest order.
"""

import os
import re
import sys

NAME = re.compile(r"^([A-Za-z_][A-Za-z0-9_.]*)\.([A-Za-z_][A-Za-z0-9_/]*)::(\.?[A-Za-z_][A-Za-z0-9_]*)$")
# A body definition: extern "C", a return type, the C name, the parameters.
BODY = re.compile(r'extern\s+"C"\s+[^;{}()]*?\b([A-Za-z_][A-Za-z0-9_]*_CUSTOM_[A-Za-z0-9_]+)\s*\([^;{}]*?\)\s*\{')
HEADER = "// Written by tools/generate-internal-calls.py from managed/engine/InternalCalls.manifest.\n// Do not edit: change the manifest.\n"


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


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def include_line(body_file):
    return '#include "Runtime/Export/Generated/%s.entries.inc"' % stem(body_file)


def find_bodies(body_files):
    """Maps each C name defined in the body files to its file."""
    where = {}
    texts = {}
    for path in body_files:
        with open(path, encoding="utf-8") as body:
            text = body.read()
        texts[path] = text
        names = set(BODY.findall(text))
        # Bodies written through a macro that pastes the member name
        # (Class_CUSTOM_get_##member): expand the macro's invocations.
        for macro, body_text in re.findall(r"#define\s+(\w+)\(\w+(?:,\s*\w+)*\)((?:.*\\\n)+.*)", text):
            pasted = re.findall(r'\b([A-Za-z_][A-Za-z0-9_]*_CUSTOM_[A-Za-z0-9_]*)##(\w+)', body_text)
            if not pasted:
                continue
            for argument in re.findall(r"^%s\((\w+)" % macro, text, re.M):
                for prefix, _ in pasted:
                    names.add(prefix + argument)
        for name in names:
            if name in where and where[name] != path:
                sys.exit("%s and %s both define %s" % (where[name], path, name))
            where[name] = path
    return where, texts


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as output:
        output.write(text)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    manifest, table, entries_dir, body_files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    entries = parse(manifest)
    where, texts = find_bodies(body_files)

    by_file = {path: [] for path in body_files}
    for area, name, function in entries:
        path = where.get(function)
        if path is None:
            sys.exit("%s: no body %s for %s in Runtime/Export/Generated" % (manifest, function, name))
        by_file[path].append(function)

    for path in body_files:
        functions = by_file[path]
        if functions and include_line(path) not in texts[path]:
            sys.exit("%s: holds internal-call bodies but does not end with\n    %s" % (path, include_line(path)))
        out = [HEADER.rstrip("\n"), "// The registration entries of %s." % os.path.basename(path), "",
               "#include \"Runtime/Mono/RecordedException.h\"", ""]
        for function in functions:
            out.append("const void* InternalCallEntryOf_%s()" % function)
            out.append("{")
            out.append("    return InternalCallEntry<&%s>::Address();" % function)
            out.append("}")
        write_if_changed(os.path.join(entries_dir, stem(path) + ".entries.inc"), "\n".join(out) + "\n")

    out = [HEADER.rstrip("\n")]
    out.append("#include <cstddef>")
    out.append("")
    out.append("#include \"Runtime/Export/InternalCallRegistration.h\"")
    out.append("")
    for area, name, function in entries:
        out.append("const void* InternalCallEntryOf_%s();  // %s" % (function, area))
    out.append("")
    out.append("namespace")
    out.append("{")
    out.append("const char* const kInternalCallNames[] = {")
    for area, name, function in entries:
        out.append("    \"%s\"," % name)
    out.append("    nullptr,")
    out.append("};")
    out.append("}")
    out.append("")
    out.append("void RegisterEngineInternalCalls()")
    out.append("{")
    for area, name, function in entries:
        out.append("    AddEngineInternalCall(\"%s\", InternalCallEntryOf_%s());" % (name, function))
    out.append("}")
    out.append("")
    out.append("const char* const* GetEngineInternalCallNames(size_t* count)")
    out.append("{")
    out.append("    if (count != nullptr)")
    out.append("        *count = %d;" % len(entries))
    out.append("    return kInternalCallNames;")
    out.append("}")
    write_if_changed(table, "\n".join(out) + "\n")


if __name__ == "__main__":
    main()
