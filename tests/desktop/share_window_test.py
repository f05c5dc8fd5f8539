"""The shared folder windows on a real X server beside a real system tray, with real data: Ann's
tray application shares a folder of hers with contacts, and Ben, on a computer of his own (a
headless client), shares a folder with Ann. The service centre's shared folders page, the share
options of a shared folder and of one not shared yet, and the unshare window are opened and
photographed into <build>/screenshots/.

    share_window_test.py BUILD_DIR
"""

import os
import subprocess
import sys
import time
import unittest

from desktop_session import Build, RealDesktop, wait_until

BUILD = Build(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
# Places in the service centre's window (812 by 631) on the shared folders page.
ROOT_ROW = 177
TREE_STEP = 18
LIST_ROWS = 205  # the first row of the list


class ShareWindowsOnARealDesktop(RealDesktop):
    build = BUILD

    @classmethod
    def start_client(cls):
        cls.tray = cls.start_signed_up_tray()
        cls.folder = os.path.join(cls.dir, "home", "Desktop", "My VaneHold")
        cls.start_ben()
        for name, content in (("Project/plan.txt", "The plan.\n" * 900), ("Project/budget.xls", "b" * 48000),
                              ("Project/drawings/front.png", "p" * 210000)):
            cls.write(cls.ben_folder, name, content, cls.ben)
        cls.ben("share", "folder", os.path.join(cls.ben_folder, "Project"), "--invite", "ann@example.com",
                "--message", "The project files")
        for name, content in (("Docs/report.doc", "r" * 36000), ("Docs/minutes.txt", "Minutes.\n" * 300),
                              ("Photos/holiday.jpg", "j" * 180000)):
            cls.write(cls.folder, name, content, cls.vanehold)
        cls.vanehold("groups", "add", "Family")
        cls.vanehold("contacts", "add", "cy@example.org", "--name", "Cy", "--group", "Family")
        cls.vanehold("contacts", "add", "dee@example.org", "--name", "Dee")
        cls.vanehold("share", "folder", os.path.join(cls.folder, "Docs"), "--invite", "ben@example.com", "--invite",
                     "cy@example.org", "--message", "The documents for the meeting")

    @classmethod
    def start_ben(cls):
        """Ben's computer: a home, data and run-time folder of its own, and a headless client."""
        home = os.path.join(cls.dir, "ben-home")
        run = os.path.join(cls.dir, "ben-run")
        os.makedirs(home, exist_ok=True)
        os.makedirs(run, mode=0o700, exist_ok=True)
        cls.ben_env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=run)
        cls.ben_folder = os.path.join(home, "Desktop", "My VaneHold")
        cls.ben("register", "--email", "ben@example.com", "--name", "Ben", "--pc-name", "BOX", "--password-stdin",
                "--service-url", cls.url, "--s3-url", cls.s3, "--ca-file", cls.cert, stdin="Ben_password_1\n")
        cls.started.start([cls.build.vanehold, "--app-dir", os.path.join(cls.dir, "ben"), "run", "--headless"],
                          env=cls.ben_env)
        if not wait_until(lambda: cls.logged("engine started", data="ben"), 60):
            raise RuntimeError("Ben's client did not start its engine")

    @classmethod
    def ben(cls, *args, stdin=None):
        result = subprocess.run([cls.build.vanehold, "--app-dir", os.path.join(cls.dir, "ben")] + list(args),
                                input=stdin, capture_output=True, text=True, env=cls.ben_env, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("ben: vanehold %s: %s%s" % (" ".join(args), result.stdout, result.stderr))
        return result

    @classmethod
    def write(cls, folder, name, content, run):
        """Writes the file and waits until that computer's client has sent it."""
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(content)

        def sent():
            try:
                return len(run("versions", path).stdout.splitlines()) > 0
            except RuntimeError:
                return False

        if not wait_until(sent, 60, 0.3):
            raise RuntimeError(name + " was not sent")

    def click(self, window, x, y, button="1"):
        wx, wy, _, _ = self.geometry(window)
        subprocess.run(["xdotool", "mousemove", str(wx + x), str(wy + y), "click", button], check=True,
                       env=self.desktop_env)

    def shell_window(self, command, path, title):
        self.vanehold("send", command, path)
        window = wait_until(lambda: self.windows("--name", title), 15)
        self.assertTrue(window, title)
        time.sleep(1.5)  # the share and the contacts are read in the background
        return window[0]

    def test_1_the_shared_folders_page_shows_a_joined_folder(self):
        self.vanehold("open", "ShareFolders")
        centre = wait_until(lambda: self.windows("--name", "Vanehold Service Centre"), 15)
        self.assertTrue(centre)
        time.sleep(2.0)  # the joined folders come from the service
        centre = centre[0]
        # The rows: the root, "Folders i own", Docs, "Folders i joined", Ben's Project.
        self.click(centre, 300, ROOT_ROW + 4 * TREE_STEP)
        time.sleep(2.0)  # its contents come from the service
        self.click(centre, 560, LIST_ROWS + 24)  # a file of Ben's
        time.sleep(0.5)
        self.screenshot("centre-shared-folders.png", centre)
        # The menu of Ann's own share.
        self.click(centre, 300, ROOT_ROW + 2 * TREE_STEP, button="3")
        time.sleep(0.8)
        self.screenshot("centre-shared-folders-menu.png", "root")
        self.keys("Escape")

    def test_2_the_options_of_a_shared_folder(self):
        window = self.shell_window("idFolderShareOption", os.path.join(self.folder, "Docs"), "Shared Folder Option")
        self.screenshot("share-option-members.png", window)

    def test_3_sharing_a_folder_not_shared_yet(self):
        window = self.shell_window("idFolderShare", os.path.join(self.folder, "Photos"), "Shared Folder Option")
        # The one options window now shows this folder.
        self.screenshot("share-option-new.png", window)

    def test_4_the_unshare_window(self):
        window = self.shell_window("idUnFolderShare", os.path.join(self.folder, "Docs"), 'Unshare "Docs"')
        self.screenshot("unshare-folder.png", window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
