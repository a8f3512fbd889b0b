#!/usr/bin/python3
# Stand-in "service process" of the installation for the tests.
#
# Optionally owns a bus name (e.g. "com.zorvane.tools.zvPlayer") on the bus of
# DBUS_SYSTEM_BUS_ADDRESS, and puts known figures into its /proc entries:
#   --memory-mb N     N MiB of touched (resident) memory
#   --files N         N extra open files (/dev/null)
#   --sockets N       N socket pairs (2 handles each)
#   --pipes N         N pipes (2 handles each)
#   --threads N       N extra threads (sleeping)
#   --write-bytes N   N bytes written to a file in --io-dir and synced to disk
#   --read-bytes N    N bytes of that file read back from disk (cache dropped)
# When everything is in place it writes a JSON report to --ready-file:
#   {"pid": ..., "fds": <entries of /proc/self/fd>, "threads": <threads>,
#    "write_bytes": ..., "read_bytes": ...}
# and then sleeps until SIGTERM.

import argparse
import json
import os
import signal
import socket
import sys
import threading


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bus-name", default="")
    p.add_argument("--memory-mb", type=int, default=0)
    p.add_argument("--files", type=int, default=0)
    p.add_argument("--sockets", type=int, default=0)
    p.add_argument("--pipes", type=int, default=0)
    p.add_argument("--threads", type=int, default=0)
    p.add_argument("--write-bytes", type=int, default=0)
    p.add_argument("--read-bytes", type=int, default=0)
    p.add_argument("--io-dir", default="")
    p.add_argument("--ready-file", default="")
    o = p.parse_args()

    keep = []
    if o.memory_mb:
        keep.append(b"\x5a" * (o.memory_mb * 1024 * 1024))  # written, so resident
    for _ in range(o.files):
        keep.append(open("/dev/null", "rb"))
    for _ in range(o.sockets):
        keep.append(socket.socketpair())
    for _ in range(o.pipes):
        keep.append(os.pipe())

    stop = threading.Event()
    for _ in range(o.threads):
        t = threading.Thread(target=stop.wait, daemon=True)
        t.start()

    if o.write_bytes or o.read_bytes:
        path = os.path.join(o.io_dir or os.getcwd(), "service-process-%d.bin" % os.getpid())
        size = max(o.write_bytes, o.read_bytes)
        with open(path, "wb") as f:
            left = size
            chunk = b"\x00" * (1 << 20)
            while left > 0:
                n = min(left, len(chunk))
                f.write(chunk[:n])
                left -= n
            f.flush()
            os.fsync(f.fileno())
        if o.read_bytes:
            fd = os.open(path, os.O_RDONLY)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            left = o.read_bytes
            while left > 0:
                data = os.read(fd, min(left, 1 << 20))
                if not data:
                    break
                left -= len(data)
            os.close(fd)
        os.unlink(path)

    loop = None
    if o.bus_name:
        import dbus
        import dbus.mainloop.glib
        import dbus.service
        from gi.repository import GLib
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        bus = dbus.SystemBus()
        keep.append(dbus.service.BusName(o.bus_name, bus, do_not_queue=True))
        loop = GLib.MainLoop()

    if o.ready_file:
        io = {}
        with open("/proc/self/io") as f:
            for line in f:
                k, v = line.split(":")
                io[k.strip()] = int(v)
        report = {"pid": os.getpid(), "fds": len(os.listdir("/proc/self/fd")) - 1,
                  "threads": threading.active_count(),
                  "write_bytes": io.get("write_bytes", 0), "read_bytes": io.get("read_bytes", 0)}
        tmp = o.ready_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump(report, f)
        os.rename(tmp, o.ready_file)

    if loop:
        from gi.repository import GLib
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
        loop.run()
    else:
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        while True:
            signal.pause()


if __name__ == "__main__":
    main()
