'''Session ScreenSaver stand-in for python3-dbusmock (template file)

Owns "org.freedesktop.ScreenSaver" on the SESSION bus with the object
"/org/freedesktop/ScreenSaver", interface "org.freedesktop.ScreenSaver":
Inhibit(application, reason) -> cookie (counting from 1), UnInhibit(cookie),
GetActive() -> false. Calls are logged by dbusmock (GetCalls / GetMethodCalls
on org.freedesktop.DBus.Mock of that object).

Start: zvtest::startDBusMock(proc, zvtest::supportFile("mocks/screensaver.py"),
                             "org.freedesktop.ScreenSaver", QString(), true)
'''

import dbus

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, _parameters):
    mock.next_cookie = 1
    mock.AddMethods(MAIN_IFACE, [
        ('Inhibit', 'ss', 'u', 'ret = self.next_cookie; self.next_cookie += 1'),
        ('UnInhibit', 'u', '', ''),
        ('GetActive', '', 'b', 'ret = False'),
    ])
