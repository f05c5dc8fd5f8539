"""Vanehold's items in the file manager's menu (Nautilus, through nautilus-python).

For one file or folder inside a backup folder the running client syncs, each item sends the
client one command of its command channel with "vanehold send". The backup folders are read from
the client's shell database (the watcherpath table of VhDBEx.db in its data folder).
"""

import os
import sqlite3
import subprocess

# (command, caption, sends the path)
FILE_ITEMS = [
    ("idFileShare", "Share a link to this file", True),
    ("idFilesVersions", "Previous versions on the web site", True),
    ("idShowShareFile", "Files shared with me", False),
]
FOLDER_ITEMS = [
    ("idFolderShare", "Share this folder", True),
    ("idFolderShareOption", "Shared folder options", True),
    ("idUnFolderShare", "Stop sharing this folder", True),
    ("idFolderBrowse", "Browse on the web site", True),
    ("idDeleteFiles", "Deleted files on the web site", True),
    ("idFriend", "My contacts", False),
]


def data_folder():
    """The client's default data folder, as "vanehold" without --app-dir uses it."""
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "vanehold")


def backup_folders(data_dir):
    """The local paths of the backup folders bound here; none when the client never ran."""
    path = os.path.join(data_dir, "VhDBEx.db")
    if not os.path.isfile(path):
        return []
    try:
        # Read-only: the client owns the database.
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=0.2) as db:
            return [row[0] for row in db.execute("select local_path from watcherpath") if row[0]]
    except sqlite3.Error:
        return []


def is_inside(path, roots):
    """The path is a backup folder or lies below one (a name that only starts alike does not)."""
    return any(path == root or path.startswith(root.rstrip("/") + "/") for root in roots)


def commands_for(path, is_folder, roots):
    """The (caption, command line) of every item for the path; none outside the backup folders."""
    if not is_inside(path, roots):
        return []
    items = FOLDER_ITEMS if is_folder else FILE_ITEMS
    return [(caption, ["vanehold", "send", command] + ([path] if with_path else []))
            for command, caption, with_path in items]


try:
    import gi

    gi.require_version("Nautilus", "4.0")
    from gi.repository import GObject, Nautilus
except (ImportError, ValueError):
    Nautilus = None

if Nautilus is not None:

    class VaneholdMenu(GObject.GObject, Nautilus.MenuProvider):
        def get_file_items(self, *args):
            files = args[-1]
            if len(files) != 1 or files[0].get_uri_scheme() != "file":
                return []
            chosen = files[0]
            path = chosen.get_location().get_path()
            items = commands_for(path, chosen.is_directory(), backup_folders(data_folder()))
            if not items:
                return []
            top = Nautilus.MenuItem(name="Vanehold::Menu", label="Vanehold")
            menu = Nautilus.Menu()
            top.set_submenu(menu)
            for number, (caption, command) in enumerate(items):
                item = Nautilus.MenuItem(name="Vanehold::Item%d" % number, label=caption)
                # An argument list, never a shell: the path may hold any character.
                item.connect("activate", lambda _item, argv=command: subprocess.Popen(argv))
                menu.append_item(item)
            return [top]
