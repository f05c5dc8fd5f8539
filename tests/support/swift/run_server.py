# Runs an installed Swift server script (e.g. /usr/bin/swift-proxy-server) with swift.conf taken
# from the given path: the servers otherwise always read /etc/swift/swift.conf, whatever their
# swift_dir says. Needs the system Python that the swift packages install into.
#
# Usage: /usr/bin/python3 run_server.py SWIFT_CONF SERVER_SCRIPT SERVER_CONF [-v]
import runpy
import sys

import swift.common.utils

# Set before anything imports the storage policies or constraints, which read the file on import.
swift.common.utils.SWIFT_CONF_FILE = sys.argv[1]
sys.argv = sys.argv[2:]
runpy.run_path(sys.argv[0], run_name="__main__")
