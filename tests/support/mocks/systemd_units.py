'''systemd stand-in with units by process, for python3-dbusmock (template file)

Everything of python3-dbusmock's "systemd" template (Manager "Version",
StartUnit, StopUnit, GetUnit, AddMockUnit, ...) plus:
  - org.freedesktop.systemd1.Manager.GetUnitByPID(u pid) -> o: the unit object
    given for that pid, or the error org.freedesktop.systemd1.NoUnitForPID;
  - org.freedesktop.DBus.Mock.SetUnitOfPid(u pid, s unit): adds the unit (an
    object with the property "Id" = unit, as AddMockUnit does) when it is new
    and makes it the unit of that pid.

Start: zvtest::startDBusMock(proc, zvtest::supportFile("mocks/systemd_units.py"),
                             "org.freedesktop.systemd1")
'''

import dbus

from dbusmock import MOCK_IFACE
from dbusmock.templates.systemd import *  # noqa: F401,F403 (the base template's methods)
from dbusmock.templates import systemd as _base

BUS_NAME = _base.BUS_NAME
MAIN_OBJ = _base.MAIN_OBJ
MAIN_IFACE = _base.MAIN_IFACE
SYSTEM_BUS = True


def load(mock, parameters):
    _base.load(mock, parameters)
    mock.pid_units = {}


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='o')
def GetUnitByPID(self, pid):
    path = self.pid_units.get(int(pid))
    if path is None:
        raise dbus.exceptions.DBusException(f'PID {int(pid)} does not belong to any loaded unit.',
                                            name='org.freedesktop.systemd1.NoUnitForPID')
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='us')
def SetUnitOfPid(self, pid, name):
    if str(name) not in self.units:
        _base.AddMockUnit(self, name)
    self.pid_units[int(pid)] = self.units[str(name)]
