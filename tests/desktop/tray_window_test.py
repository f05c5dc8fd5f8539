"""The tray application on a real X server (Xvfb) beside a real system tray (trayer), signed in to
the stand-in service: its icon docks in the tray, its menu opens, and the service centre opens
on its pages through "vanehold open", the folders page with the account's folders. Screenshots
of each go to <build>/screenshots/.

    tray_window_test.py BUILD_DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.abspath("build")
VANEHOLD = os.path.join(BUILD, "cli", "vanehold")
SERVICE = os.path.join(BUILD, "service", "vanehold-service")
SHOTS = os.path.join(BUILD, "screenshots")


def wait_until(check, seconds=30.0, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


class Started:
    """Programs started by the test, stopped (by pid) when it ends."""

    def __init__(self):
        self.processes = []

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class TrayOnARealDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.started = Started()
        cls.dir = tempfile.mkdtemp(prefix="vh-desktop-")
        os.makedirs(SHOTS, exist_ok=True)
        try:
            cls.start_service()
            cls.start_desktop()
            cls.start_tray_application()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.started.stop_all()
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def start_service(cls):
        out = os.path.join(cls.dir, "service.out")
        with open(out, "w") as output:
            cls.started.start([SERVICE, "--data-dir", os.path.join(cls.dir, "service"), "--listen", "127.0.0.1:0",
                               "--s3-listen", "127.0.0.1:0"], stdout=output)

        def served():
            with open(out) as output:
                text = output.read()
            return text if "Serving S3 " in text else None

        text = wait_until(served)
        if not text:
            raise RuntimeError("the stand-in service did not start")
        cls.url = re.search(r"^Serving (https\S+)$", text, re.M).group(1)
        cls.s3 = re.search(r"^Serving S3 (\S+)$", text, re.M).group(1)
        cls.cert = re.search(r"^Certificate: (\S+)$", text, re.M).group(1)

    @classmethod
    def start_desktop(cls):
        # A display number of our own: the first whose lock file is free.
        number = next(n for n in range(140, 200) if not os.path.exists("/tmp/.X%d-lock" % n))
        cls.display = ":%d" % number
        cls.started.start(["Xvfb", cls.display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"])
        if not wait_until(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number)):
            raise RuntimeError("Xvfb did not start")
        cls.desktop_env = dict(os.environ, DISPLAY=cls.display)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            cls.desktop_env.pop(name, None)
        # A panel with a system tray at the bottom right, as on a desktop.
        cls.started.start(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                           "--height", "40", "--iconspacing", "6", "--tint", "0x2b3a55", "--transparent", "true",
                           "--alpha", "0", "--SetDockType", "true"], env=cls.desktop_env)
        if not wait_until(lambda: cls.windows("--class", "trayer")):
            raise RuntimeError("the tray host did not start")

    @classmethod
    def vanehold(cls, *args, stdin=None, check=True):
        env = dict(cls.desktop_env, HOME=os.path.join(cls.dir, "home"), XDG_RUNTIME_DIR=os.path.join(cls.dir, "run"))
        os.makedirs(env["HOME"], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        result = subprocess.run([VANEHOLD, "--app-dir", os.path.join(cls.dir, "data")] + list(args), input=stdin,
                                capture_output=True, text=True, env=env, timeout=60)
        if check and result.returncode != 0:
            raise RuntimeError("vanehold %s: %s%s" % (" ".join(args), result.stdout, result.stderr))
        return result

    @classmethod
    def start_tray_application(cls):
        cls.vanehold("register", "--email", "ann@example.com", "--name", "Ann", "--pc-name", "DESK",
                     "--password-stdin", "--service-url", cls.url, "--s3-url", cls.s3, "--ca-file", cls.cert,
                     stdin="annpassword1\n")
        env = dict(cls.desktop_env, HOME=os.path.join(cls.dir, "home"), XDG_RUNTIME_DIR=os.path.join(cls.dir, "run"))
        cls.tray = cls.started.start([VANEHOLD, "--app-dir", os.path.join(cls.dir, "data")], env=env)
        log = os.path.join(cls.dir, "data", "vanehold.log")
        def engine_started():
            if not os.path.exists(log):
                return False
            with open(log) as text:
                return "engine started" in text.read()

        if not wait_until(engine_started, 60):
            raise RuntimeError("the tray application did not start its engine")

    @classmethod
    def windows(cls, *search):
        found = subprocess.run(["xdotool", "search", "--onlyvisible"] + list(search), capture_output=True,
                               text=True, env=cls.desktop_env)
        return found.stdout.split()

    @classmethod
    def geometry(cls, window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                             env=cls.desktop_env).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def screenshot(self, name, window="root"):
        path = os.path.join(SHOTS, name)
        subprocess.run(["import", "-window", window, path], check=True, env=self.desktop_env)
        self.assertGreater(os.path.getsize(path), 1000, path)
        return path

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
        log = os.path.join(self.dir, "data", "vanehold.log")
        folder = os.path.join(self.dir, "home", "Desktop", "My VaneHold")

        def logged(text):
            with open(log) as lines:
                return text in lines.read()

        # The commands on a file or folder carry its path; the others name none.
        for command, with_path in (("idFolderBrowse", False), ("idFilesVersions", False), ("idDeleteFiles", False),
                                   ("idShowShareFile", False), ("idFriend", False), ("idFileShare", True),
                                   ("idFolderShare", True), ("idFolderShareOption", True), ("idUnFolderShare", True)):
            self.vanehold("send", command, *([folder] if with_path else []))
            self.assertTrue(wait_until(lambda: logged("[ShellCommand] " + command + ":"), 15), command)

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
