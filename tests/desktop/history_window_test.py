"""The service centre's history pages on a real X server beside a real system tray, with real
data: files written, edited and deleted in the default folder while the tray application runs and
sends them to the stand-in service. The versions of an edited file, the recycle bin with its
deleted files and the events are shown and photographed into <build>/screenshots/.

    history_window_test.py BUILD_DIR
"""

import os
import subprocess
import sys
import time
import unittest

from desktop_session import Build, RealDesktop, wait_until

BUILD = Build(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
# Places in the service centre's window (812 by 631) on the history pages.
ROOT_ROW = 177
VERSION_ROWS = 205  # the first row of the version list
ROW_STEP = 24
ORIGINAL_LOCATION = 516
BOTTOM_BUTTONS = 559


class HistoryPagesOnARealDesktop(RealDesktop):
    build = BUILD

    @classmethod
    def start_client(cls):
        cls.tray = cls.start_signed_up_tray()
        cls.folder = os.path.join(cls.dir, "home", "Desktop", "My VaneHold")
        # A report edited twice after it was written, pictures in a folder of their own, and files
        # that are deleted once the service holds them.
        for content in ("Draft of the quarterly report.\n", "Second draft, with figures.\n" * 40,
                        "Final report, as sent.\n" * 200):
            cls.write("Quarterly report.txt", content)
        cls.write("Photos/holiday.jpg", "j" * 180000)
        cls.write("Photos/beach.png", "p" * 52000)
        for name, content in (("old budget.xls", "b" * 9000), ("meeting notes.doc", "m" * 3000),
                              ("song.mp3", "s" * 400000), ("Photos/blurry.jpg", "x" * 70000)):
            cls.write(name, content)
        for name in ("old budget.xls", "meeting notes.doc", "song.mp3", "Photos/blurry.jpg"):
            os.remove(os.path.join(cls.folder, name))
        listed = lambda: all(os.path.basename(name) in cls.vanehold("recycle", "list", check=False).stdout
                             for name in ("old budget.xls", "meeting notes.doc", "song.mp3", "blurry.jpg"))
        if not wait_until(listed, 90, 0.5):
            raise RuntimeError("the deleted files did not reach the recycle bin")

    @classmethod
    def write(cls, name, content):
        """Writes the file and waits until the service holds this content as its newest version."""
        path = os.path.join(cls.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        before = cls.versions(path)
        with open(path, "w") as out:
            out.write(content)
        if not wait_until(lambda: cls.versions(path) > before, 60, 0.3):
            raise RuntimeError(name + " was not sent")

    @classmethod
    def versions(cls, path):
        listed = cls.vanehold("versions", path, check=False)
        return len(listed.stdout.splitlines()) if listed.returncode == 0 else 0

    def open_page(self, page):
        self.vanehold("open", page)
        centre = wait_until(lambda: self.windows("--name", "Vanehold Service Centre"), 15)
        self.assertTrue(centre, page)
        time.sleep(1.5)  # the page reads the folders and the service in the background
        return centre[0]

    def click(self, window, x, y):
        """A click at (x, y) of the window."""
        wx, wy, _, _ = self.geometry(window)
        self.keys_at(["mousemove", str(wx + x), str(wy + y), "click", "1"])

    def keys_at(self, arguments):
        subprocess.run(["xdotool"] + arguments, check=True, env=self.desktop_env)

    def test_1_the_versions_of_an_edited_file(self):
        centre = self.open_page("Versions")
        # From the tree's root: the default folder, opened; the Photos folder; the report.
        self.click(centre, 320, ROOT_ROW)
        self.keys("Down", "Right", "Down", "Down")
        time.sleep(2.0)  # the versions come from the service
        self.click(centre, 620, VERSION_ROWS + 2 * ROW_STEP)  # the first version
        self.click(centre, 226, ORIGINAL_LOCATION)
        self.click(centre, 742, BOTTOM_BUTTONS)  # Restore, over the file
        time.sleep(1.0)
        self.screenshot("centre-versions.png", centre)
        with open(os.path.join(self.folder, "Quarterly report.txt")) as restored:
            self.assertTrue(wait_until(lambda: restored.seek(0) == 0 and restored.read().startswith("Draft"), 30))

    def test_2_the_recycle_bin_with_deleted_files(self):
        centre = self.open_page("Recycle")
        # From the tree's root: the default folder, its deleted files shown; the newest deletion.
        self.click(centre, 320, ROOT_ROW)
        self.keys("Down", "Down")
        time.sleep(2.0)
        self.click(centre, 620, VERSION_ROWS)
        self.screenshot("centre-recycle.png", centre)
        self.click(centre, 245, BOTTOM_BUTTONS)  # Filter...
        dialog = wait_until(lambda: self.windows("--name", "^Filter$"), 10)
        self.assertTrue(dialog)
        time.sleep(0.5)
        self.screenshot("recycle-filter.png", dialog[0])
        self.keys("Escape")

    def test_3_the_events(self):
        centre = self.open_page("Events")
        self.screenshot("centre-events.png", centre)


if __name__ == "__main__":
    unittest.main(verbosity=2)
