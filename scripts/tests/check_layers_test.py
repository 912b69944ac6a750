#!/usr/bin/env python3
"""The layer check's verdict on small trees of one include each, and on the
source tree itself."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(SCRIPTS, "check-layers.py")
ROOT = os.path.dirname(SCRIPTS)

# The including file, the header it names, and a part of the check's complaint
# (None: the check passes).
CASES = [
    ("platform/registry/Registry.cpp", "platform/win32/Types.h", None),
    ("platform/win32/File.cpp", "platform/registry/WinReg.h", "win32 includes registry, which is not below it"),
    ("platform/service/Service.cpp", "platform/spooler/WinSpool.h", "service includes spooler"),
    ("platform/winsock/AsyncSelect.cpp", "platform/ui/Window.h", "winsock includes ui"),
    ("platform/gdi/DeviceContext.cpp", "platform/ui/Window.h", None),
    ("platform/ui/Dialog.h", "platform/gdi/WinGdi.h", None),
    ("platform/mfc/Wnd.h", "platform/gdi/WinGdi.h", None),
    ("platform/mfc/Wnd.cpp", "platform/wts/WtsApi.h", "mfc includes wts"),
    ("platform/wts/library/Library.cpp", "platform/shell/Shell.h", "wts includes shell"),
    ("platform/shell/Windows.h", "platform/mfc/String.h", None),
    ("platform/spooler/LocalSpooler.cpp", "platform/win32/internal/Token.h",
     "spooler includes a header private to win32"),
    ("platform/spooler/LocalSpooler.cpp", "platform/spooler/internal/Monitor.h", None),
    ("platform/win32/tests/TokenTest.cpp", "platform/win32/internal/Token.h", None),
    ("platform/win32/tests/ModuleTest.cpp", "platform/ui/Dialog.h", None),
    ("platform/spooler/tests/SpoolerTest.cpp", "platform/win32/internal/Token.h", "private to win32"),
    ("platform/pscore/Core.cpp", "platform/win32/Types.h", "pscore has no place in the platform's order"),
    ("platform/win32/Types.h", "platform/pscore/Core.h", "pscore has no place in the platform's order"),
    ("usr/Agent.cpp", "platform/ui/internal/ThreadQueue.h", "private to the platform"),
]


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, root], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_each_include_gets_its_verdict(self):
        for including, header, complaint in CASES:
            with self.subTest(including=including, header=header), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, including)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as source:
                    source.write('#include "%s"\n' % header)
                code, output = run_check(root)
                if complaint is None:
                    self.assertEqual(0, code, output)
                else:
                    self.assertEqual(1, code, output)
                    self.assertIn(complaint, output)

    def test_the_source_tree_passes(self):
        code, output = run_check(ROOT)
        self.assertEqual(0, code, output)


if __name__ == "__main__":
    unittest.main()
