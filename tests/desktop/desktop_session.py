"""What the desktop tests share: a stand-in service, a real X server (Xvfb) with a system tray
(trayer), the programs they start, and screenshots."""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest


class Build:
    """Where the programs and the screenshots are."""

    def __init__(self, build_dir):
        self.dir = os.path.abspath(build_dir)
        self.vanehold = os.path.join(self.dir, "cli", "vanehold")
        self.service = os.path.join(self.dir, "service", "vanehold-service")
        self.shots = os.path.join(self.dir, "screenshots")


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


class RealDesktop(unittest.TestCase):
    """A test class on its own service and desktop, started once for its tests."""

    build = None  # a Build, set by the test's main

    @classmethod
    def setUpClass(cls):
        cls.started = Started()
        cls.dir = tempfile.mkdtemp(prefix="vh-desktop-")
        os.makedirs(cls.build.shots, exist_ok=True)
        try:
            cls.start_service()
            cls.start_desktop()
            cls.start_client()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.started.stop_all()
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def start_client(cls):
        """What the test class runs on its desktop."""

    @classmethod
    def start_service(cls):
        out = os.path.join(cls.dir, "service.out")
        cls.service_data = os.path.join(cls.dir, "service")
        with open(out, "w") as output:
            cls.started.start([cls.build.service, "--data-dir", cls.service_data, "--listen", "127.0.0.1:0",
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
        # Xvfb picks a free display and writes its number once it takes connections, so neither a
        # stale socket nor another test's server is taken for ours.
        read_end, write_end = os.pipe()
        cls.started.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                          pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as reply:
            ready, _, _ = select.select([reply], [], [], 30)
            number = reply.readline().strip() if ready else ""
        if not number:
            raise RuntimeError("Xvfb did not start")
        cls.display = ":" + number
        cls.desktop_env = dict(os.environ, DISPLAY=cls.display)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            cls.desktop_env.pop(name, None)
        # A panel with a system tray at the bottom right, as on a desktop. The panel is not ours: one
        # that quits at start is started again, and what it printed is kept for the failure.
        trayer_log = os.path.join(cls.dir, "trayer.out")
        for _ in range(3):
            with open(trayer_log, "a") as output:
                trayer = cls.started.start(
                    ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "40",
                     "--iconspacing", "6", "--tint", "0x2b3a55", "--transparent", "true", "--alpha", "0",
                     "--SetDockType", "true"], env=cls.desktop_env, stdout=output, stderr=subprocess.STDOUT)
            shown = wait_until(lambda: cls.windows("--class", "trayer") or trayer.poll() is not None)
            if trayer.poll() is None:
                if shown:
                    return
                break
        with open(trayer_log) as output:
            raise RuntimeError("the tray host did not start: " + output.read())

    @classmethod
    def client_env(cls):
        env = dict(cls.desktop_env, HOME=os.path.join(cls.dir, "home"), XDG_RUNTIME_DIR=os.path.join(cls.dir, "run"))
        os.makedirs(env["HOME"], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        return env

    @classmethod
    def vanehold(cls, *args, stdin=None, check=True, data="data"):
        result = subprocess.run([cls.build.vanehold, "--app-dir", os.path.join(cls.dir, data)] + list(args),
                                input=stdin, capture_output=True, text=True, env=cls.client_env(), timeout=60)
        if check and result.returncode != 0:
            raise RuntimeError("vanehold %s: %s%s" % (" ".join(args), result.stdout, result.stderr))
        return result

    @classmethod
    def start_tray(cls, data="data"):
        return cls.started.start([cls.build.vanehold, "--app-dir", os.path.join(cls.dir, data)], env=cls.client_env())

    @classmethod
    def start_signed_up_tray(cls):
        """Signs up Ann's account on the stand-in, starts the tray application and waits until its
        first synchronisation is done."""
        cls.vanehold("register", "--email", "ann@example.com", "--name", "Ann", "--pc-name", "DESK",
                     "--password-stdin", "--service-url", cls.url, "--s3-url", cls.s3, "--ca-file", cls.cert,
                     stdin="annpassword1\n")
        tray = cls.start_tray()
        if not wait_until(lambda: cls.logged("engine started"), 60):
            raise RuntimeError("the tray application did not start its engine")
        return tray

    @classmethod
    def logged(cls, text, data="data"):
        log = os.path.join(cls.dir, data, "vanehold.log")
        if not os.path.exists(log):
            return False
        with open(log) as lines:
            return text in lines.read()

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

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=True, env=self.desktop_env)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, env=self.desktop_env)

    def screenshot(self, name, window="root"):
        path = os.path.join(self.build.shots, name)
        subprocess.run(["import", "-window", window, path], check=True, env=self.desktop_env)
        self.assertGreater(os.path.getsize(path), 1000, path)
        return path
