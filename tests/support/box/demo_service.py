#!/usr/bin/python3
# A working stand-in of one of the box's services, for the demo box and the
# window tests.
#
# Owns its bus name (e.g. "com.zorvane.tools.zvPlayer") on the bus of
# DBUS_SYSTEM_BUS_ADDRESS and keeps busy the way a real service does, so the
# monitor has something to draw: its memory grows and shrinks, it opens and
# closes files, writes to disk and syncs, reads back, starts and ends threads
# and sends itself datagrams over loopback. With --supervisor-log it is also
# the supervisor: it serves the objects of the stand-in supervisor
# (wardmoor_mock.py) and logs every call, heartbeats included.
#
# Usage: demo_service.py --bus-name NAME --work-dir DIR [--supervisor-log FILE]
#                        [--pid-file FILE] [--base-mb N] [--steady]

import argparse
import math
import os
import random
import socket
import sys
import threading
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mocks"))


class Worker:
    def __init__(self, work_dir, base_mb, steady):
        self.steady = steady
        self.work_dir = work_dir
        self.base_mb = base_mb
        self.memory = []
        self.files = []
        self.threads = []
        self.tick = 0
        self.stop = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.setblocking(False)

    def step(self):
        self.tick += 1
        if self.steady:
            return self.steady_step()
        # memory: a slow wave between base and base + 40 MiB
        target = self.base_mb + int(20 + 20 * math.sin(self.tick / 6.0))
        while len(self.memory) < target:
            self.memory.append(bytearray(os.urandom(16)) * (64 * 1024))  # 1 MiB, touched
        while len(self.memory) > max(target, 0):
            self.memory.pop()
        # handles: a few files opened, some closed again
        for _ in range(random.randint(0, 3)):
            self.files.append(open("/dev/null", "rb"))
        while len(self.files) > 12 or (self.files and random.random() < 0.3):
            self.files.pop().close()
        # disk: write a block, sync it, read something back
        path = os.path.join(self.work_dir, "data-%d.bin" % (self.tick % 4))
        with open(path, "wb") as f:
            f.write(os.urandom(random.randint(64, 512) * 1024))
            f.flush()
            os.fsync(f.fileno())
        with open(path, "rb") as f:
            f.read()
        # threads: start a few short sleepers
        self.threads = [t for t in self.threads if t.is_alive()]
        for _ in range(random.randint(0, 2)):
            t = threading.Thread(target=self.stop.wait, args=(random.uniform(1, 6),), daemon=True)
            t.start()
            self.threads.append(t)
        # network: datagrams to ourselves over loopback
        addr = self.sock.getsockname()
        for _ in range(random.randint(1, 20)):
            self.sock.sendto(os.urandom(1024), addr)
        try:
            while True:
                self.sock.recv(2048)
        except BlockingIOError:
            pass
        return True

    # Fixed figures, so that a maximum stands still and the monitor's stable
    # times run (the window tests need a service whose colours change on time).
    # The input/output is fixed too, with each rate at its own height in the
    # chart: 64 KiB read from disk, 256 KiB written, 32 datagrams of 1 KiB
    # over loopback per second. The descriptors stay open, so the handle count
    # never moves.
    def steady_step(self):
        if not self.memory:
            self.memory = [bytearray(os.urandom(16)) * (64 * 1024) for _ in range(self.base_mb)]
            self.files = [open("/dev/null", "rb") for _ in range(5)]
            flags = os.O_RDWR | os.O_CREAT | os.O_CLOEXEC
            self.read_fd = os.open(os.path.join(self.work_dir, "steady-read.bin"), flags, 0o644)
            os.pwrite(self.read_fd, os.urandom(64 * 1024), 0)
            os.fsync(self.read_fd)
            self.write_fd = os.open(os.path.join(self.work_dir, "steady-write.bin"), flags, 0o644)
            self.block = os.urandom(256 * 1024)
        try:
            os.pwrite(self.write_fd, self.block, 0)
            os.fsync(self.write_fd)
            # Out of the page cache first, so the read reaches the disk.
            os.posix_fadvise(self.read_fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.pread(self.read_fd, 64 * 1024, 0)
        except OSError:
            pass
        addr = self.sock.getsockname()
        payload = self.block[:1024]
        for _ in range(32):
            try:
                self.sock.sendto(payload, addr)
            except OSError:
                break
        try:
            while True:
                self.sock.recv(2048)
        except BlockingIOError:
            pass
        return True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bus-name", required=True)
    p.add_argument("--work-dir", required=True)
    p.add_argument("--supervisor-log", default="")
    p.add_argument("--pid-file", default="")
    p.add_argument("--base-mb", type=int, default=20)
    p.add_argument("--steady", action="store_true")
    o = p.parse_args()
    os.makedirs(o.work_dir, exist_ok=True)

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    objects = []
    if o.supervisor_log:
        import wardmoor_mock
        recorder = wardmoor_mock.Recorder(o.supervisor_log, "")
        objects = [wardmoor_mock.Supervisor(bus, recorder), wardmoor_mock.FileAccess(bus, recorder)]
    name = dbus.service.BusName(o.bus_name, bus, do_not_queue=True)
    if o.pid_file:
        with open(o.pid_file, "w") as f:
            f.write("%d\n" % os.getpid())

    worker = Worker(o.work_dir, o.base_mb, o.steady)
    worker.step()
    GLib.timeout_add(1000, worker.step)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 2, loop.quit)
    loop.run()
    worker.stop.set()
    del objects, name


if __name__ == "__main__":
    main()
