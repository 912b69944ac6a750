#!/usr/bin/env python3
"""check-layers.py on small trees of one include each, and on the source tree
itself: each include gets its verdict."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(SCRIPTS, "check-layers.py")
ROOT = os.path.dirname(SCRIPTS)

# Every tree holds these headers, so that an include names a file that exists.
HEADERS = [
    "platform/win32/Types.h",
    "commonlibcpp/logging/Logger.h",
    "common/usrheader/UsrHeaderInfos.h",
    "common/cmdline/CommandLineParser.h",
    "daemon/DaemonSettings.h",
    "monitor/PortData.h",
    "usr/PPBackProcess.h",
    "util/UtilCommon.h",
    "tools/QuorvaneSendTo/QuorvaneSendToApp.h",
]

# The including file, the header it names, and a part of the check's complaint
# (None: the check passes).
CASES = [
    # The platform's stand-ins in their order.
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
    ("platform/scanner/Core.cpp", "platform/win32/Types.h", "scanner has no place in the platform's order"),
    ("platform/win32/Types.h", "platform/scanner/Core.h", "scanner has no place in the platform's order"),
    # The PostScript core driver stands above GDI and the spooler it prints through.
    ("platform/pscore/PrintOem.h", "platform/gdi/WinGdi.h", None),
    ("platform/spooler/Spooler.cpp", "platform/pscore/PrintOem.h", "not below it"),
    ("usr/Agent.cpp", "platform/ui/internal/ThreadQueue.h", "private to the platform"),
    # A module loaded by name is reached through its stand-in's seam alone.
    ("platform/gdi/draw/Renderer.cpp", "platform/gdi/draw/FontEngine.h", None),
    ("platform/gdi/draw/GdiDrawing.cpp", "platform/gdi/internal/Drawing.h", None),
    ("platform/gdi/Drawing.cpp", "platform/gdi/draw/FontEngine.h", "a header of the module gdi/draw"),
    ("platform/gdi/tests/GdiTest.cpp", "platform/gdi/draw/Renderer.h", "a header of the module gdi/draw"),
    ("platform/wininet/WinInet.cpp", "platform/wininet/http/Curl.h", "a header of the module wininet/http"),
    ("usr/Agent.cpp", "platform/wininet/http/Curl.h", "a header of the module wininet/http"),
    # The programs, each a layer of its own.
    ("monitor/PrintUsrPort.cpp", "usr/PPBackProcess.h", "monitor/PrintUsrPort.cpp:1: usr/PPBackProcess.h"),
    ("util/UsrCommands.cpp", "usr/PPBackProcess.h", "util/UsrCommands.cpp:1: usr/PPBackProcess.h"),
    ("usr/PSQuorvaneUSR.cpp", "monitor/PortData.h", "usr/PSQuorvaneUSR.cpp:1: monitor/PortData.h"),
    ("tools/QuorvaneSendTo/QuorvaneSendToApp.cpp", "util/UtilCommon.h", "tools/QuorvaneSendTo/QuorvaneSendToApp.cpp:1: util/UtilCommon.h"),
    ("daemon/PrintDaemon.cpp", "tools/QuorvaneSendTo/QuorvaneSendToApp.h", "daemon/PrintDaemon.cpp:1: tools/QuorvaneSendTo/QuorvaneSendToApp.h"),
    # What the programs share lies below them.
    ("monitor/PrintUsrPort.cpp", "usrheader/UsrHeaderInfos.h", None),
    ("tools/QuorvaneSendTo/QuorvaneSendToApp.cpp", "cmdline/CommandLineParser.h", None),
    ("usr/PrintDatasUSR.h", "usrheader/UsrHeaderInfos.h", None),
    # A program's own headers, by their root and beside the includer.
    ("monitor/PortDispatch.cpp", "monitor/PortData.h", None),
    ("monitor/PortDispatch.cpp", "PortData.h", None),
    # A shared library never reaches up into a program.
    ("common/usrheader/UsrHeaderInfos.cpp", "usr/PPBackProcess.h", "common/usrheader/UsrHeaderInfos.cpp:1: usr/PPBackProcess.h"),
    ("common/cmdline/CommandLineParser.cpp", "util/UtilCommon.h", "common/cmdline/CommandLineParser.cpp:1: util/UtilCommon.h"),
    # Tests stand above every layer.
    ("util/tests/UsrPutFileTest.cpp", "usr/PPBackProcess.h", None),
    ("monitor/tests/probe/IncludesAgentHeader.cpp", "usr/PPBackProcess.h", None),
]


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, root], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_each_include_gets_its_verdict(self):
        for including, header, complaint in CASES:
            with self.subTest(including=including, header=header), tempfile.TemporaryDirectory() as root:
                for path in HEADERS + [including]:
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    open(os.path.join(root, path), "a", encoding="utf-8").close()
                with open(os.path.join(root, including), "w", encoding="utf-8") as source:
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
