#!/usr/bin/python3
# Stand-in supervisor "zvWardmoor" for the tests.
#
# Owns "com.zorvane.tools.zvWardmoor" on the bus of DBUS_SYSTEM_BUS_ADDRESS
# (the tests' private system bus) with the objects the tools call:
#   "/"           interface "com.zorvane.tools.zvWardmoor": heartbeat(s),
#                 startTool(s), stopTool(s), restartTool(s), stopToolSync(s)->b,
#                 restartToolSync(s)->b, inhibitChecking(sb), inhibitCheckingSync(sb)->b
#   "/FileAccess" interface "com.zorvane.tools.zvWardmoor.FileAccess":
#                 requestWatchProcess(ii)
# Every call received is appended to the log file as one JSON line:
#   {"path": "/", "interface": "...", "method": "restartToolSync", "args": ["zvPlayer"]}
# The answer of a method is looked up, on every call, in the JSON object of
# the answers file (method name -> answer); missing methods answer "true".
# Answers: "true" / "false" (a boolean), "text" (the string "true"),
# "none" (a reply without arguments), "error" (a D-Bus error reply),
# "hang" (no reply at all, so the caller runs into its time-out).
#
# Usage: wardmoor_mock.py --log FILE [--answers FILE] [--bus-name NAME]

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "com.zorvane.tools.zvWardmoor"
FILE_IFACE = IFACE + ".FileAccess"


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.String):
        return str(value)
    return str(value)


class Recorder:
    def __init__(self, log, answers):
        self.log = log
        self.answers = answers

    def record(self, path, interface, method, args):
        with open(self.log, "a") as f:
            f.write(json.dumps({"path": path, "interface": interface, "method": method,
                                "args": [plain(a) for a in args]}) + "\n")

    def answer(self, method):
        if not self.answers:
            return "true"
        try:
            with open(self.answers) as f:
                return str(json.load(f).get(method, "true"))
        except (OSError, ValueError):
            return "true"


def reply(recorder, method, ok, err):
    answer = recorder.answer(method)
    if answer == "hang":
        return
    if answer == "error":
        err(dbus.DBusException("The stand-in supervisor refused " + method,
                               name="com.zorvane.tools.zvWardmoor.Error.Refused"))
    elif answer == "none":
        ok()
    elif answer == "text":
        ok(dbus.String("true"))
    else:
        ok(dbus.Boolean(answer == "true"))


class Supervisor(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/")
        self.recorder = recorder

    def _plain(self, method, *args):
        self.recorder.record("/", IFACE, method, args)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def heartbeat(self, tool):
        self._plain("heartbeat", tool)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def startTool(self, tool):
        self._plain("startTool", tool)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def stopTool(self, tool):
        self._plain("stopTool", tool)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def restartTool(self, tool):
        self._plain("restartTool", tool)

    @dbus.service.method(IFACE, in_signature="sb", out_signature="")
    def inhibitChecking(self, tool, inhibit):
        self._plain("inhibitChecking", tool, inhibit)

    @dbus.service.method(IFACE, in_signature="s", out_signature=None, async_callbacks=("ok", "err"))
    def stopToolSync(self, tool, ok, err):
        self._plain("stopToolSync", tool)
        reply(self.recorder, "stopToolSync", ok, err)

    @dbus.service.method(IFACE, in_signature="s", out_signature=None, async_callbacks=("ok", "err"))
    def restartToolSync(self, tool, ok, err):
        self._plain("restartToolSync", tool)
        reply(self.recorder, "restartToolSync", ok, err)

    @dbus.service.method(IFACE, in_signature="sb", out_signature=None, async_callbacks=("ok", "err"))
    def inhibitCheckingSync(self, tool, inhibit, ok, err):
        self._plain("inhibitCheckingSync", tool, inhibit)
        reply(self.recorder, "inhibitCheckingSync", ok, err)


class FileAccess(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/FileAccess")
        self.recorder = recorder

    @dbus.service.method(FILE_IFACE, in_signature="ii", out_signature="")
    def requestWatchProcess(self, pid, requester):
        self.recorder.record("/FileAccess", FILE_IFACE, "requestWatchProcess", [pid, requester])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--answers", default="")
    parser.add_argument("--bus-name", default=IFACE)
    opts = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    recorder = Recorder(opts.log, opts.answers)
    objects = [Supervisor(bus, recorder), FileAccess(bus, recorder)]
    name = dbus.service.BusName(opts.bus_name, bus, do_not_queue=True)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del objects, name


if __name__ == "__main__":
    main()
