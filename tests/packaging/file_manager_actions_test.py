"""The file manager's menu items: each sends the running client a command it knows, with the
path where the command takes one, and only for what lies inside a backup folder."""

import configparser
import importlib.util
import os
import sqlite3
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "file-manager")

# The commands of the client's command channel, and whether each takes a path.
COMMANDS = {
    "idFriend": False, "idFolderShareOption": True, "idFolderShare": True, "idUnFolderShare": True,
    "idFileShare": True, "idShowShareFile": False, "idFolderBrowse": False, "idDeleteFiles": False,
    "idFilesVersions": False,
}


def load_nautilus_extension():
    spec = importlib.util.spec_from_file_location("vanehold_nautilus", os.path.join(SOURCE, "vanehold-nautilus.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class DolphinServiceMenus(unittest.TestCase):
    def test_every_action_sends_a_known_command_with_the_path_it_needs(self):
        for name, mime in (("vanehold-files.desktop", "application/octet-stream;"),
                           ("vanehold-folders.desktop", "inode/directory;")):
            entry = configparser.ConfigParser(interpolation=None, strict=True)
            entry.optionxform = str
            entry.read(os.path.join(SOURCE, name), encoding="utf-8")
            main = entry["Desktop Entry"]
            self.assertEqual(main["Type"], "Service", name)
            self.assertEqual(main["MimeType"], mime, name)
            actions = [a for a in main["Actions"].split(";") if a]
            self.assertTrue(actions, name)
            for action in actions:
                words = entry["Desktop Action " + action]["Exec"].split()
                self.assertEqual(words[:2], ["vanehold", "send"], action)
                self.assertIn(words[2], COMMANDS, action)
                self.assertEqual(words[2], "id" + action, action)
                if COMMANDS[words[2]]:
                    self.assertEqual(words[3:], ["%f"], action)


class NautilusExtension(unittest.TestCase):
    def setUp(self):
        self.extension = load_nautilus_extension()
        self.data = tempfile.TemporaryDirectory()
        with sqlite3.connect(os.path.join(self.data.name, "VhDBEx.db")) as db:
            db.execute("create table watcherpath (folderid TEXT, local_path TEXT)")
            db.execute("insert into watcherpath values ('F1', '/home/ann/Docs')")

    def tearDown(self):
        self.data.cleanup()

    def test_items_only_inside_a_backup_folder(self):
        roots = self.extension.backup_folders(self.data.name)
        self.assertEqual(roots, ["/home/ann/Docs"])
        cases = [
            ("/home/ann/Docs/plan.txt", False, ["vanehold", "send", "idFileShare", "/home/ann/Docs/plan.txt"]),
            ("/home/ann/Docs/it's \"mine\"; rm -rf ~", False,
             ["vanehold", "send", "idFileShare", "/home/ann/Docs/it's \"mine\"; rm -rf ~"]),
            ("/home/ann/Docs/Sub", True, ["vanehold", "send", "idFolderShare", "/home/ann/Docs/Sub"]),
            ("/home/ann/Docs", True, ["vanehold", "send", "idFolderShare", "/home/ann/Docs"]),
        ]
        for path, is_folder, first in cases:
            items = self.extension.commands_for(path, is_folder, roots)
            self.assertEqual(items[0][1], first, path)
            for caption, argv in items:
                self.assertIn(argv[2], COMMANDS, caption)
        for outside in ("/home/ann/Docs2/plan.txt", "/home/ann/plan.txt", "/home/ann"):
            self.assertEqual(self.extension.commands_for(outside, False, roots), [], outside)

    def test_no_database_means_no_items(self):
        self.assertEqual(self.extension.backup_folders(os.path.join(self.data.name, "missing")), [])


if __name__ == "__main__":
    unittest.main()
