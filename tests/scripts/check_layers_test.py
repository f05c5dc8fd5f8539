#!/usr/bin/env python3
"""scripts/check_layers on a small planted tree, and on the real one."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECKER = os.path.join(SOURCE_ROOT, 'scripts', 'check_layers')

# low <- mid <- high, and a windows' folder on top.
LAYERED_CMAKE = """
vh_library(vh_low GLOBS low/*.cpp DEPS Threads::Threads)
vh_library(vh_mid GLOBS mid/*.cpp DEPS vh_low)  # vh_high would be upward
vh_library(vh_high GLOBS high/*.cpp EXCLUDE high/main.cpp
           DEPS vh_mid)
vh_library(vh_ui GLOBS ui/*.cpp DEPS vh_high)
"""
LAYERED_FILES = {
    'low/low.h': '#pragma once\n#include <string>\n',
    'mid/mid.cpp': '#include "mid/mid.h"\n#include "low/low.h"\n',
    'high/high.cpp': '#include "low/low.h"\n#include "mid/mid.h"\n',  # low only through mid
    'ui/window.cpp': '#include <QWidget>\n#include "high/high.h"\n',
    'tests/ui/window_test.cpp': '#include <QtTest/QTest>\n',
    'tests/mid/mid_test.cpp': '#include "low/low.h"\n#include "tests/support/temp_dir.h"\n',
    'tests/support/fixture.h': '#include "high/high.h"\n',
    'build/generated/low/leftover.cpp': '#include "high/high.h"\n#include <QObject>\n',
}


class CheckLayersTest(unittest.TestCase):
    def run_checker(self, root):
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)

    def planted_tree(self, extra_files, cmake=LAYERED_CMAKE):
        root = tempfile.mkdtemp(prefix='check_layers_')
        self.addCleanup(shutil.rmtree, root)
        for path, text in {**LAYERED_FILES, **extra_files, 'CMakeLists.txt': cmake}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def test_layered_tree_passes(self):
        result = self.run_checker(self.planted_tree({}))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, '')

    def test_each_fault_is_named_with_its_file_and_include(self):
        cases = [
            ('upward include', {'low/low.cpp': '#include <vector>\n#include "mid/mid.h"\n'},
             'low/low.cpp:2: includes "mid/mid.h" of vh_mid, which vh_low does not depend on'),
            ('upward include from a test', {'tests/mid/up_test.cpp': '#include "high/high.h"\n'},
             'tests/mid/up_test.cpp:1: includes "high/high.h" of vh_high'),
            ('upward include in a header', {'mid/mid.h': '#pragma once\n# include "ui/window.h"\n'},
             'mid/mid.h:2: includes "ui/window.h" of vh_ui, which vh_mid does not depend on'),
            ('Qt header in a library', {'high/tray.cpp': '#include <QSystemTrayIcon>\n'},
             'high/tray.cpp:1: includes <QSystemTrayIcon>, a Qt header outside ui/'),
            ('Qt module header', {'mid/timer.h': '#include <QtCore/QTimer>\n'},
             'mid/timer.h:1: includes <QtCore/QTimer>, a Qt header outside ui/'),
            ('lower-case Qt header', {'tests/support/run.h': '#include <qtconcurrentrun.h>\n'},
             'tests/support/run.h:1: includes <qtconcurrentrun.h>, a Qt header outside ui/'),
        ]
        for name, extra_files, expected in cases:
            with self.subTest(name):
                result = self.run_checker(self.planted_tree(extra_files))
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_a_library_cut_from_two_folders_fails(self):
        cmake = LAYERED_CMAKE.replace('low/*.cpp', 'low/*.cpp mid/extra.cpp')
        result = self.run_checker(self.planted_tree({}, cmake))
        self.assertEqual(result.returncode, 1)
        self.assertIn('vh_low takes files from low, mid; one folder each', result.stderr)

    def test_the_source_tree_passes(self):
        result = self.run_checker(SOURCE_ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == '__main__':
    unittest.main()
