"""The tray application on a real X server (Xvfb) beside a real system tray (trayer), signed in to
the stand-in service: its icon docks in the tray, its menu opens, and the service centre opens
on its pages through "vanehold open", the folders page with the account's folders. Screenshots
of each go to <build>/screenshots/.

    tray_window_test.py BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

from desktop_session import Build, RealDesktop, wait_until

BUILD = Build(sys.argv.pop(1) if len(sys.argv) > 1 else "build")


class TrayOnARealDesktop(RealDesktop):
    build = BUILD

    @classmethod
    def start_client(cls):
        cls.tray = cls.start_signed_up_tray()

    def icon(self):
        """The tray icon's window: the client's window docked inside the tray host."""
        trayer = self.windows("--class", "trayer")[0]
        tx, ty, tw, th = self.geometry(trayer)
        for window in self.windows("--pid", str(self.tray.pid)):
            x, y, w, h = self.geometry(window)
            if tx <= x and x + w <= tx + tw and ty <= y and y + h <= ty + th and w <= 64:
                return window
        return None

    def test_1_the_icon_docks_in_the_tray_and_its_menu_opens(self):
        icon = wait_until(self.icon, 30)
        self.assertIsNotNone(icon, "no tray icon docked")
        before = set(self.windows("--pid", str(self.tray.pid)))
        x, y, w, h = self.geometry(icon)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "3"], check=True,
                       env=self.desktop_env)
        menu = wait_until(lambda: set(self.windows("--pid", str(self.tray.pid))) - before, 10)
        self.assertTrue(menu, "the menu did not open")
        time.sleep(0.5)  # drawn
        self.screenshot("tray-menu.png")
        subprocess.run(["xdotool", "key", "Escape"], env=self.desktop_env)
        wait_until(lambda: not (set(self.windows("--pid", str(self.tray.pid))) - before), 5)

    def test_2_the_service_centre_opens_on_its_pages(self):
        for page, shot in (("About", "centre-about.png"), ("Option", "centre-option.png")):
            self.vanehold("open", page)
            centre = wait_until(lambda: self.windows("--name", "Vanehold Service Centre"), 15)
            self.assertTrue(centre, page)
            time.sleep(1.0)  # the page's figures and options are read in the background
            self.screenshot(shot, centre[0])
        self.assertEqual(self.vanehold("open", "Nowhere", check=False).returncode, 1)

    def test_3_the_file_managers_commands_reach_the_tray_application(self):
        folder = os.path.join(self.dir, "home", "Desktop", "My VaneHold")
        # The commands on a file or folder carry its path; the others name none.
        for command, with_path in (("idFolderBrowse", False), ("idFilesVersions", False), ("idDeleteFiles", False),
                                   ("idShowShareFile", False), ("idFriend", False), ("idFileShare", True),
                                   ("idFolderShare", True), ("idFolderShareOption", True), ("idUnFolderShare", True)):
            self.vanehold("send", command, *([folder] if with_path else []))
            self.assertTrue(wait_until(lambda: self.logged("[ShellCommand] " + command + ":"), 15), command)

    def test_4_the_folders_page_shows_the_accounts_folders(self):
        # The default folder is here; one more is held elsewhere only, and one was deleted here.
        elsewhere = os.path.join(self.dir, "Old Laptop Backup")
        missing = os.path.join(self.dir, "Archive")
        for path in (elsewhere, missing):
            os.makedirs(path, exist_ok=True)
            self.vanehold("folder", "add", path, "--no-sync")
        self.vanehold("folder", "unbind", "Old Laptop Backup", "--yes")
        shutil.rmtree(missing)
        with open(os.path.join(self.dir, "home", "Desktop", "My VaneHold", "notes.txt"), "w") as notes:
            notes.write("n" * 3000)
        listed = self.vanehold("folder", "list").stdout
        self.assertIn("Old Laptop Backup\telsewhere", listed)
        self.assertIn("Archive\tmissing", listed)

        self.vanehold("open", "VHFolder")
        centre = wait_until(lambda: self.windows("--name", "Vanehold Service Centre"), 15)
        self.assertTrue(centre)
        time.sleep(1.0)  # the folders and the first one's counts are read in the background
        self.screenshot("centre-vhfolder.png", centre[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
