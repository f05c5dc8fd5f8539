"""The file link windows and the referral page on a real X server beside a real system tray, with
real data: files backed up through the running tray application, public links made for some of
them, and friends registered through the account's referral link. The links window (as the
service centre's page and as a window of its own), the link editor with its file picker and the
referral page are shown and photographed into <build>/screenshots/.

    sharing_windows_test.py BUILD_DIR
"""

import os
import sqlite3
import ssl
import subprocess
import sys
import time
import unittest
import urllib.parse
import urllib.request
import uuid
from base64 import b64encode

from desktop_session import Build, RealDesktop, wait_until

BUILD = Build(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
# Places in the windows: the tree's root "Shared Files" in the centre's page and in the window of
# its own (the first link is one row below it).
CENTRE_TREE_ROOT = (260, 182)
WINDOW_TREE_ROOT = (60, 50)
# The editor's "File Add...", the picker's "My Vanehold Folders" and the first row of its files.
EDITOR_FILE_ADD = (64, 326)
PICKER_TREE_ROOT = (90, 52)
PICKER_FIRST_FILE = (330, 70)
FRIENDS = ("zoe.miller@example.com", "sam.okafor@example.org", "lena.fischer@example.net")


class SharingWindowsOnARealDesktop(RealDesktop):
    build = BUILD

    @classmethod
    def start_client(cls):
        cls.tray = cls.start_signed_up_tray()
        cls.folder = os.path.join(cls.dir, "home", "Desktop", "My VaneHold")
        files = {"Quarterly report.pdf": "%PDF quarterly figures\n" * 900,
                 "Budget 2025.xlsx": "b" * 24000,
                 "Team photo.jpg": "t" * 310000,
                 "Meeting notes.txt": "Notes of the planning meeting.\n" * 40,
                 "Photos/holiday.jpg": "h" * 180000,
                 "Photos/beach.png": "p" * 52000}
        for name, content in files.items():
            cls.write(name, content)
        cls.links = {}
        for name in ("Quarterly report.pdf", "Team photo.jpg", "Photos/holiday.jpg"):
            cls.links[name] = cls.vanehold("share", "link", os.path.join(cls.folder, name)).stdout.strip()

    @classmethod
    def write(cls, name, content):
        """Writes the file and waits until the service holds it."""
        path = os.path.join(cls.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(content)
        sent = lambda: cls.vanehold("versions", path, check=False).stdout.strip()
        if not wait_until(sent, 60, 0.3):
            raise RuntimeError(name + " was not sent")

    @classmethod
    def friend_registers(cls, email, code):
        """Registers a friend's account as the service's web site would, through the referral link."""
        form = {"username": email, "surname": b64encode(email.split("@")[0].encode()).decode(), "pwd": "pw",
                "pcname": b64encode(b"LAPTOP").decode(), "folderid": uuid.uuid4().hex.upper(),
                "folderpath": b64encode(cls.friend_folder().encode()).decode(), "mac": "AA-BB", "language": "English",
                "referral": code}
        request = urllib.request.Request(cls.url + "/interface/win/reguser_d.php",
                                         data=urllib.parse.urlencode(form).encode(),
                                         headers={"Content-Type": "application/x-www-form-urlencoded"})
        with urllib.request.urlopen(request, context=ssl.create_default_context(cafile=cls.cert)) as reply:
            if not reply.read().decode().startswith("1"):
                raise RuntimeError("the friend's registration was refused")

    @classmethod
    def friend_backs_up(cls, email):
        """Signs the friend in on a computer of their own and backs up a file there: the friend has
        then installed the client."""
        home = os.path.join(cls.dir, "friend-home")
        env = dict(cls.client_env(), HOME=home, XDG_RUNTIME_DIR=os.path.join(cls.dir, "friend-run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        data = os.path.join(cls.dir, "friend-data")

        def friend(*args, stdin=None):
            return subprocess.run([cls.build.vanehold, "--app-dir", data] + list(args), input=stdin,
                                  capture_output=True, text=True, env=env, timeout=120, check=True)

        friend("signin", "--email", email, "--password-stdin", "--pc-name", "LAPTOP", "--service-url", cls.url,
               "--s3-url", cls.s3, "--ca-file", cls.cert, stdin="pw\n")
        # The folder the friend's registration named is bound here once accepted.
        friend("folder", "accept", "My Vanehold")
        with open(os.path.join(cls.friend_folder(), "hello.txt"), "w") as out:
            out.write("Hello from the friend's computer.\n")
        friend("run", "--headless", "--until-idle")

    @classmethod
    def friend_folder(cls):
        path = os.path.join(cls.dir, "friend-home", "Vanehold")
        os.makedirs(path, exist_ok=True)
        return path

    def open_page(self, page):
        self.vanehold("open", page)
        centre = wait_until(lambda: self.windows("--name", "Vanehold Service Centre"), 15)
        self.assertTrue(centre, page)
        time.sleep(1.5)  # the page asks the service in the background
        return centre[0]

    def window(self, title):
        found = wait_until(lambda: self.windows("--name", title), 15)
        self.assertTrue(found, title)
        time.sleep(1.5)
        return found[0]

    def click(self, window, x, y, button="1", repeat="1"):
        wx, wy, _, _ = self.geometry(window)
        subprocess.run(["xdotool", "mousemove", str(wx + x), str(wy + y), "click", "--repeat", repeat, button],
                       check=True, env=self.desktop_env)

    def test_1_the_links_page_of_the_service_centre(self):
        centre = self.open_page("ShareFiles")
        self.click(centre, *CENTRE_TREE_ROOT)
        self.keys("Down")
        time.sleep(1.5)  # the link's files come from the service
        self.screenshot("centre-sharefiles.png", centre)

    def test_2_the_links_window_and_the_link_editor(self):
        self.vanehold("send", "idShowShareFile")
        links = self.window("^Shared Files$")
        self.click(links, *WINDOW_TREE_ROOT)
        self.keys("Down")
        time.sleep(1.5)
        self.screenshot("share-files-window.png", links)

        self.vanehold("send", "idFileShare", os.path.join(self.folder, "Quarterly report.pdf"))
        editor = self.window("^Shared Filse Option$")
        self.screenshot("link-editor.png", editor)

    def test_3_the_file_picker(self):
        editor = self.window("^Shared Filse Option$")
        self.click(editor, *EDITOR_FILE_ADD)
        picker = self.window("^Select File$")
        self.click(picker, *PICKER_TREE_ROOT)
        self.keys("Down")  # the default folder: its files come from the index
        time.sleep(1.5)
        self.click(picker, *PICKER_FIRST_FILE)
        self.screenshot("select-file.png", picker)
        self.keys("Return")

    def test_4_the_referral_page_with_its_friends(self):
        self.open_page("ReferFriends")  # makes the account's referral code
        with sqlite3.connect(os.path.join(self.service_data, "service.db")) as db:
            code = db.execute("select code from referral_codes").fetchone()[0]
        for email in FRIENDS:
            self.friend_registers(email, code)
        self.friend_backs_up(FRIENDS[1])
        self.open_page("About")
        centre = self.open_page("ReferFriends")
        self.screenshot("centre-referfriends.png", centre)


if __name__ == "__main__":
    unittest.main(verbosity=2)
