#!/usr/bin/env python3
"""check-layers.py on small trees: each case one include, and whether the check lets it pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers.py")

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

# (file, the header it includes, passes)
CASES = [
    ("monitor/PrintUsrPort.cpp", "usr/PPBackProcess.h", False),
    ("util/UsrCommands.cpp", "usr/PPBackProcess.h", False),
    ("usr/PSQuorvaneUSR.cpp", "monitor/PortData.h", False),
    ("tools/QuorvaneSendTo/QuorvaneSendToApp.cpp", "util/UtilCommon.h", False),
    ("daemon/PrintDaemon.cpp", "tools/QuorvaneSendTo/QuorvaneSendToApp.h", False),
    # What the programs share lies below them.
    ("monitor/PrintUsrPort.cpp", "usrheader/UsrHeaderInfos.h", True),
    ("tools/QuorvaneSendTo/QuorvaneSendToApp.cpp", "cmdline/CommandLineParser.h", True),
    ("usr/PrintDatasUSR.h", "usrheader/UsrHeaderInfos.h", True),
    # A program's own headers, by their root and beside the includer.
    ("monitor/PortDispatch.cpp", "monitor/PortData.h", True),
    ("monitor/PortDispatch.cpp", "PortData.h", True),
    # A shared library never reaches up into a program.
    ("common/usrheader/UsrHeaderInfos.cpp", "usr/PPBackProcess.h", False),
    ("common/cmdline/CommandLineParser.cpp", "util/UtilCommon.h", False),
    # Tests stand above every layer.
    ("util/tests/UsrPutFileTest.cpp", "usr/PPBackProcess.h", True),
    ("monitor/tests/probe/IncludesAgentHeader.cpp", "usr/PPBackProcess.h", True),
]


def run_check(source, header):
    with tempfile.TemporaryDirectory() as root:
        for path in HEADERS + [source]:
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "a", encoding="utf-8"):
                pass
        with open(os.path.join(root, source), "w", encoding="utf-8") as text:
            text.write('#include "%s"\n' % header)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for source, header, passes in CASES:
            with self.subTest(source=source, header=header):
                status, output = run_check(source, header)
                self.assertEqual(0 if passes else 1, status, output)
                if not passes:
                    self.assertIn("%s:1: %s" % (source, header), output)


if __name__ == "__main__":
    unittest.main()
