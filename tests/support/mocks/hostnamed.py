'''hostname1 stand-in for python3-dbusmock (template file)

Owns "org.freedesktop.hostname1" on the system bus with the object
"/org/freedesktop/hostname1": SetHostname, SetStaticHostname and
SetPrettyHostname (signature "sb") store the name in the properties Hostname,
StaticHostname and PrettyHostname. Every call is logged by dbusmock; read it
with org.freedesktop.DBus.Mock.GetCalls / GetMethodCalls on that object.

Parameters (JSON): "Hostname" (initial names), "Refuse" (a list of method
names that answer with an org.freedesktop.hostname1.Refused error).

Start: zvtest::startDBusMock(proc, zvtest::supportFile("mocks/hostnamed.py"),
                             "org.freedesktop.hostname1", params)
'''

import dbus

BUS_NAME = 'org.freedesktop.hostname1'
MAIN_OBJ = '/org/freedesktop/hostname1'
MAIN_IFACE = 'org.freedesktop.hostname1'
SYSTEM_BUS = True


def _setter(method, prop, refused):
    if method in refused:
        return f'raise dbus.exceptions.DBusException("refused by the test", name="{MAIN_IFACE}.Refused")'
    return f'self.Set("{MAIN_IFACE}", "{prop}", args[0])'


def load(mock, parameters):
    refused = list(parameters.get('Refuse', []))
    name = parameters.get('Hostname', 'zvbox')
    mock.AddMethods(MAIN_IFACE, [
        ('SetHostname', 'sb', '', _setter('SetHostname', 'Hostname', refused)),
        ('SetStaticHostname', 'sb', '', _setter('SetStaticHostname', 'StaticHostname', refused)),
        ('SetPrettyHostname', 'sb', '', _setter('SetPrettyHostname', 'PrettyHostname', refused)),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'Hostname': name,
        'StaticHostname': name,
        'PrettyHostname': name,
    }, signature='sv'))
