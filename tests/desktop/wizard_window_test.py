"""The first-run wizard on a real X server (Xvfb) beside a real system tray: a client started
without an account opens it, the user signs in with the keyboard alone, takes the tour, picks
"My Documents" and finishes, and that folder's files reach the stand-in service. Screenshots of
every page go to <build>/screenshots/.

    wizard_window_test.py BUILD_DIR
"""

import os
import sqlite3
import subprocess
import sys
import time
import unittest

from desktop_session import Build, RealDesktop, wait_until

BUILD = Build(sys.argv.pop(1) if len(sys.argv) > 1 else "build")


class WizardOnARealDesktop(RealDesktop):
    build = BUILD

    @classmethod
    def start_client(cls):
        # The account exists already (made on another computer) and is new enough to take the tour.
        cls.vanehold("register", "--email", "ann@example.com", "--name", "Ann", "--pc-name", "LAPTOP",
                     "--password-stdin", "--service-url", cls.url, "--s3-url", cls.s3, "--ca-file", cls.cert,
                     stdin="annpassword1\n", data="laptop")
        with sqlite3.connect(os.path.join(cls.service_data, "service.db")) as db:
            db.execute("UPDATE accounts SET setup_code = '2' WHERE username = 'ann@example.com'")
        # This computer knows the service, and nothing of the account.
        os.makedirs(os.path.join(cls.dir, "data"))
        with open(os.path.join(cls.dir, "data", "VHConfig.ini"), "w") as config:
            config.write("[Service]\nURL=%s\nS3=%s\nCAFile=%s\n" % (cls.url, cls.s3, cls.cert))
        documents = os.path.join(cls.client_env()["HOME"], "Documents")
        os.makedirs(documents, exist_ok=True)
        with open(os.path.join(documents, "report.txt"), "w") as report:
            report.write("the quarterly figures\n")
        cls.tray = cls.start_tray()
        cls.wizard = wait_until(lambda: cls.windows("--name", "Welcome to Vanehold"), 60)
        if not cls.wizard:
            raise RuntimeError("the wizard did not open")
        cls.wizard = cls.wizard[0]

    def page(self, shot, *keys, settle=0.6):
        if keys:
            self.keys(*keys)
        time.sleep(settle)
        self.screenshot(shot, self.wizard)

    def documents_on_service(self):
        with sqlite3.connect(os.path.join(self.service_data, "service.db")) as db:
            return db.execute("SELECT count(*) FROM files f JOIN folders d ON d.folder_id = f.folder_id "
                              "WHERE d.folder_name = 'My Documents' AND f.file_name = 'report.txt' "
                              "AND f.act <> 'D'").fetchone()[0]

    def test_a_new_computer_is_led_from_the_welcome_page_to_its_first_backup(self):
        x, y, w, h = self.geometry(self.wizard)
        self.assertEqual((w, h), (465, 433))
        # The keyboard is the wizard's (there is no window manager to give it).
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + 20), "windowfocus", self.wizard],
                       check=True, env=self.desktop_env)
        self.page("wizard-welcome.png")
        self.page("wizard-create.png", "alt+n")
        self.type_text("Ann Lee\tann.lee@example.com\tsecret_1\tsecret_1")
        self.page("wizard-create-filled.png")
        # Back, the other choice, and on to signing in.
        self.keys("alt+b")
        time.sleep(0.4)
        self.keys("Down")
        self.page("wizard-login.png", "alt+n")
        self.type_text("ann@example.com\tannpassword1")
        self.page("wizard-login-filled.png")
        self.keys("alt+c")
        time.sleep(3)  # signed in on the service; the account goes on to the tour
        for part in range(1, 7):
            self.page("wizard-part%d.png" % part, *([] if part == 1 else ["alt+n"]), settle=0.5)
        self.page("wizard-finish.png", "alt+n")
        self.keys("space")  # "My Documents", where the keyboard starts on this page
        self.page("wizard-finish-picked.png")
        self.keys("alt+f")
        self.assertTrue(wait_until(lambda: not self.windows("--name", "Welcome to Vanehold"), 30),
                        "the wizard did not hand over")
        self.assertTrue(wait_until(lambda: self.logged("engine started"), 60), "the engine did not start")
        self.assertTrue(wait_until(self.documents_on_service, 120), "the picked folder's file is not on the service")


if __name__ == "__main__":
    unittest.main(verbosity=2)
