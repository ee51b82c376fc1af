"""The layer check on small fixture trees: what it passes and what it refuses."""

import io
import os
import runpy
import shutil
import sys
import tempfile
import types
import unittest

# The tool is loaded from its file; no byte code lands in the source tree.
sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCRATCH = os.environ.get("NIVEX_TEST_SCRATCH", tempfile.gettempdir())

# Its file name is no module name, so it runs as a script whose functions
# the tests then call.
check_layers = types.SimpleNamespace(
    **runpy.run_path(os.path.join(SOURCE, "tools", "check-layers.py"), run_name="check_layers"))

TABLE = """
[layers]
utilities
objects
rendering
[areas]
Runtime/Utilities  utilities
Runtime/Threads    utilities
Runtime/Objects    objects
Runtime/Camera     rendering
Runtime/Filters    rendering
[loops]
Runtime/Camera Runtime/Filters : renderers and meshes draw through each other
[allow]
"""

# A clean tree: includes run down or sideways, and the one loop is named.
CLEAN = {
    "Runtime/Utilities/Log.h": "#pragma once\n",
    "Runtime/Threads/Mutex.h": '#include "Runtime/Utilities/Log.h"\n',
    "Runtime/Objects/Object.cpp": '#include "Runtime/Objects/Object.h"\n#include <vector>\n#include "Runtime/Threads/Mutex.h"\n',
    "Runtime/Objects/Object.h": "#pragma once\n",
    "Runtime/Camera/Renderer.h": '#include "Runtime/Filters/Mesh.h"\n',
    "Runtime/Filters/Mesh.cpp": '  #  include "Runtime/Camera/Renderer.h"\n#include "Runtime/Objects/Object.h"\n',
    "tools/build.py": 'print("#include \\"Runtime/Camera/Renderer.h\\"")\n',
}


class CheckLayersOnFixtureTrees(unittest.TestCase):
    def setUp(self):
        os.makedirs(SCRATCH, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="check-layers-", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, files, table=TABLE):
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)
        self.table = check_layers.read_table(table)

    def run_check(self):
        out = io.StringIO()
        failures = check_layers.check(self.root, self.table, out)
        return failures, out.getvalue()

    def test_a_clean_tree_passes(self):
        self.write(CLEAN)
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_planted_upward_include_fails_naming_file_line_and_target(self):
        self.write(dict(CLEAN, **{"Runtime/Utilities/Log.cpp":
                                  '#include "Runtime/Utilities/Log.h"\n#include "Runtime/Camera/Renderer.h"\n'}))
        failures, text = self.run_check()
        self.assertIn("Runtime/Utilities/Log.cpp:2: includes Runtime/Camera/Renderer.h, "
                      "which runs up from layer 'utilities' to 'rendering'\n", text)
        # Going up closes a loop through everything below as well.
        self.assertIn("areas Runtime/Camera, Runtime/Filters, Runtime/Objects, Runtime/Threads, "
                      "Runtime/Utilities include each other in a loop", text)
        self.assertEqual(failures, 2)

    def test_an_allowed_include_passes_and_a_stale_allowance_fails(self):
        upward = {"Runtime/Objects/Wiring.cpp": '#include "Runtime/Camera/Renderer.h"\n'}
        allowing = TABLE + "Runtime/Objects/Wiring.cpp -> Runtime/Camera/Renderer.h : start-up wiring\n"
        self.write(dict(CLEAN, **upward), allowing)
        self.assertEqual(self.run_check(), (0, ""))
        os.remove(os.path.join(self.root, "Runtime/Objects/Wiring.cpp"))
        failures, text = self.run_check()
        self.assertEqual(failures, 1)
        self.assertIn("Runtime/Objects/Wiring.cpp -> Runtime/Camera/Renderer.h is no longer there", text)

    def test_a_loop_the_table_does_not_name_fails(self):
        # Same layer, so no include runs up; the loop alone is the fault.
        self.write(dict(CLEAN, **{"Runtime/Utilities/Log.cpp": '#include "Runtime/Threads/Mutex.h"\n'}))
        failures, text = self.run_check()
        self.assertEqual(failures, 1)
        self.assertIn("areas Runtime/Threads, Runtime/Utilities include each other in a loop", text)

    def test_an_unknown_folder_is_refused_as_source_and_as_target(self):
        self.write(dict(CLEAN, **{"Runtime/Newcomer/Thing.cpp": "int x;\n",
                                  "Runtime/Objects/User.cpp": '#include "Platform/Kit/Kit.h"\n'}))
        failures, text = self.run_check()
        self.assertEqual(failures, 2)
        self.assertIn("folder Runtime/Newcomer is on no layer: place it in tools/layers.txt", text)
        self.assertIn("folder Platform/Kit is on no layer", text)

    def test_bad_tables_are_refused_with_the_line(self):
        cases = [
            ("[areas]\nRuntime/A nowhere\n", "line 2: area Runtime/A is on unknown layer 'nowhere'"),
            ("[layers]\na\n[areas]\nRuntime/A a\n[allow]\nRuntime/A -> Runtime/B/B.h : lazy\n",
             "line 6: 'Runtime/A' is not a file: an exception names one include, never a whole area or folder"),
            ("[layers]\na\n[areas]\nRuntime/A a\n[allow]\nRuntime/A/A.cpp -> Runtime/B/B.h\n",
             "line 6: every exception and loop gives its reason after ':'"),
            ("[layers]\na\n[areas]\nR/A a\nR/B a\nR/C a\nR/D a\n[loops]\nR/A R/B R/C R/D : knot\n",
             "line 9: a loop names 2 to 3 areas"),
            ("[layrs]\n", "line 1: unknown section [layrs]"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(check_layers.TableError) as raised:
                    check_layers.read_table(text)
                self.assertEqual(str(raised.exception), message)

    def test_stats_count_every_include_sanctioned_or_not(self):
        allowing = TABLE + "Runtime/Utilities/Log.cpp -> Runtime/Objects/Object.h : wiring\n"
        self.write(dict(CLEAN, **{"Runtime/Utilities/Log.cpp": '#include "Runtime/Objects/Object.h"\n'}),
                   allowing)
        out = io.StringIO()
        check_layers.stats(self.root, self.table, out)
        self.assertEqual(out.getvalue().splitlines(), [
            "upward includes: 1 in 1 area pairs (1 of them sanctioned)",
            "loops: 2, the largest of 3 areas",
            "  loop: Runtime/Objects, Runtime/Threads, Runtime/Utilities",
            "  loop: Runtime/Camera, Runtime/Filters",
        ])


if __name__ == "__main__":
    unittest.main()
