'''NetworkManager stand-in for the hardware tests

python3-dbusmock's NetworkManager template, extended with what the device
and connection code of the tests needs: devices with a udi, IPv4 and DHCP
configuration objects, access points with their own WPA and RSN flags and an
active access point, removal of devices, connectivity changes, connection
profiles that are added and activated as given (Wi-Fi and Ethernet), and a
switch that makes NetworkManager refuse them.

The call log of dbusmock goes nowhere: connect requests carry Wi-Fi keys and
passwords, which no test output may hold.
'''

import os
import socket
import struct

import dbus

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as base
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 (the template's mock methods)

BUS_NAME = base.BUS_NAME
MAIN_OBJ = base.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MANAGER_OBJ = base.MANAGER_OBJ
MANAGER_IFACE = base.MANAGER_IFACE
SETTINGS_OBJ = base.SETTINGS_OBJ
SETTINGS_IFACE = base.SETTINGS_IFACE
DEVICE_IFACE = base.DEVICE_IFACE
WIRELESS_DEVICE_IFACE = base.WIRELESS_DEVICE_IFACE
CSETTINGS_IFACE = base.CSETTINGS_IFACE
ACTIVE_CONNECTION_IFACE = base.ACTIVE_CONNECTION_IFACE
IP4_IFACE = 'org.freedesktop.NetworkManager.IP4Config'
DHCP4_IFACE = 'org.freedesktop.NetworkManager.DHCP4Config'
PROPS_IFACE = 'org.freedesktop.DBus.Properties'

_state = {'refuse': '', 'deactivated': [], 'counter': 0}


def _ip_to_network_uint(text):
    return dbus.UInt32(struct.unpack('<I', socket.inet_aton(text))[0])


def _set_or_add(obj, iface, name, value):
    if iface in obj.props and name in obj.props[iface]:
        obj.Set(iface, name, value)
    else:
        obj.AddProperty(iface, name, value)
    obj.EmitSignal(PROPS_IFACE, 'PropertiesChanged', 'sa{sv}as', [iface, {name: value}, []])
    obj.EmitSignal(iface, 'PropertiesChanged', 'a{sv}', [{name: value}])


def _add_and_activate(self, conn_conf, dev, specific):
    if _state['refuse']:
        raise dbus.exceptions.DBusException(_state['refuse'], name=SETTINGS_IFACE + '.InvalidSetting')
    settings_obj = dbusmock.get_object(SETTINGS_OBJ)
    main_connections = settings_obj.Get(SETTINGS_IFACE, 'Connections')
    count = 0
    while dbus.ObjectPath(SETTINGS_OBJ + '/' + str(count)) in main_connections:
        count += 1
    path = SETTINGS_OBJ + '/' + str(count)
    settings_obj.AddObject(path, CSETTINGS_IFACE, {'Unsaved': False},
                           [('Delete', '', '', 'self.ConnectionDelete(self)'),
                            ('GetSettings', '', 'a{sa{sv}}', 'ret = self.ConnectionGetSettings(self)'),
                            ('GetSecrets', 's', 'a{sa{sv}}', 'ret = self.ConnectionGetSecrets(self, args[0])'),
                            ('Update', 'a{sa{sv}}', '', 'self.ConnectionUpdate(self, args[0])')])
    settings_obj.object_manager_emit_added(path)
    conn = dbusmock.get_object(path)
    conn.settings = conn_conf
    conn.connection_path = path
    conn.ConnectionDelete = base.ConnectionDelete
    conn.ConnectionGetSettings = base.ConnectionGetSettings
    conn.ConnectionGetSecrets = base.ConnectionGetSecrets
    conn.ConnectionUpdate = base.ConnectionUpdate
    main_connections.append(dbus.ObjectPath(path))
    settings_obj.Set(SETTINGS_IFACE, 'Connections', main_connections)
    settings_obj.EmitSignal(SETTINGS_IFACE, 'NewConnection', 'o', [path])
    dev_obj = dbusmock.get_object(dev)
    available = dev_obj.Get(DEVICE_IFACE, 'AvailableConnections')
    available.append(dbus.ObjectPath(path))
    dev_obj.Set(DEVICE_IFACE, 'AvailableConnections', available)
    active = base.activate_connection(self, dbus.ObjectPath(path), dev, specific)
    return (dbus.ObjectPath(path), active)


def _deactivate(self, active_path):
    # As NetworkManager does: only an active connection can be deactivated.
    actives = self.Get(MANAGER_IFACE, 'ActiveConnections')
    if active_path not in actives:
        raise dbus.exceptions.DBusException('Not active: ' + str(active_path),
                                            name=MANAGER_IFACE + '.ConnectionNotActive')
    _state['deactivated'].append(str(active_path))
    devices = dbusmock.get_object(active_path).Get(ACTIVE_CONNECTION_IFACE, 'Devices')
    for dev_path in devices:
        self.RemoveActiveConnection(dev_path, active_path)


def load(mock, parameters):
    mock.logfile = open(os.devnull, 'wb')
    base.load(mock, parameters)
    manager = dbusmock.get_object(MANAGER_OBJ)
    manager.zv_add_and_activate = _add_and_activate
    manager.zv_deactivate = _deactivate
    manager.AddMethod(MANAGER_IFACE, 'AddAndActivateConnection', 'a{sa{sv}}oo', 'oo',
                      'ret = self.zv_add_and_activate(self, args[0], args[1], args[2])')
    manager.AddMethod(MANAGER_IFACE, 'DeactivateConnection', 'o', '', 'self.zv_deactivate(self, args[0])')


@dbus.service.method(MOCK_IFACE, in_signature='ssuubss', out_signature='s')
def ZvAddDevice(self, name, iface_name, device_type, state, managed, udi, hw_address):
    '''Adds a device of any NetworkManager type with all its properties set
    before NetworkManager announces it; returns its object path.'''
    path = '/org/freedesktop/NetworkManager/Devices/' + name
    if device_type == 2:
        self.AddObject(path, WIRELESS_DEVICE_IFACE,
                       {'HwAddress': dbus.String(hw_address), 'PermHwAddress': dbus.String(hw_address),
                        'Bitrate': dbus.UInt32(5400), 'Mode': dbus.UInt32(2),
                        'WirelessCapabilities': dbus.UInt32(255),
                        'AccessPoints': dbus.Array([], signature='o'),
                        'ActiveAccessPoint': dbus.ObjectPath('/')},
                       [('GetAccessPoints', '', 'ao', 'ret = self.access_points'),
                        ('GetAllAccessPoints', '', 'ao', 'ret = self.access_points'),
                        ('RequestScan', 'a{sv}', '', '')])
        dbusmock.get_object(path).access_points = []
    elif device_type == 1:
        self.AddObject(path, 'org.freedesktop.NetworkManager.Device.Wired',
                       {'Carrier': True, 'HwAddress': dbus.String(hw_address),
                        'PermHwAddress': dbus.String(hw_address), 'Speed': dbus.UInt32(1000)}, [])
    else:
        self.AddObject(path, 'org.freedesktop.NetworkManager.Device.Generic',
                       {'HwAddress': dbus.String(hw_address), 'TypeDescription': 'other'}, [])
    dbusmock.get_object(path).AddProperties(DEVICE_IFACE, {
        'DeviceType': dbus.UInt32(device_type),
        'State': dbus.UInt32(state),
        'StateReason': (dbus.UInt32(state), dbus.UInt32(0)),
        'Interface': iface_name,
        'IpInterface': iface_name,
        'Udi': udi,
        'ActiveConnection': dbus.ObjectPath('/'),
        'AvailableConnections': dbus.Array([], signature='o'),
        'Ip4Config': dbus.ObjectPath('/'),
        'Dhcp4Config': dbus.ObjectPath('/'),
        'AutoConnect': False,
        'Managed': dbus.Boolean(managed),
        'Driver': 'dbusmock',
    })
    self.object_manager_emit_added(path)
    manager = dbusmock.get_object(MANAGER_OBJ)
    devices = manager.Get(MANAGER_IFACE, 'Devices')
    devices.append(dbus.ObjectPath(path))
    manager.Set(MANAGER_IFACE, 'Devices', devices)
    manager.EmitSignal(MANAGER_IFACE, 'DeviceAdded', 'o', [path])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def ZvRemoveDevice(self, path):
    manager = dbusmock.get_object(MANAGER_OBJ)
    devices = manager.Get(MANAGER_IFACE, 'Devices')
    devices.remove(dbus.ObjectPath(path))
    manager.Set(MANAGER_IFACE, 'Devices', devices)
    manager.EmitSignal(MANAGER_IFACE, 'DeviceRemoved', 'o', [path])
    self.object_manager_emit_removed(path)
    self.RemoveObject(path)


@dbus.service.method(MOCK_IFACE, in_signature='sssss', out_signature='s')
def ZvSetIp4Config(self, dev_path, gateway, addresses, nameservers, dhcp):
    '''Gives the device an IPv4 configuration: addresses as "address/prefix/gateway"
    separated by commas, name servers comma-separated, and a DHCPv4 object
    when dhcp is "yes".'''
    addresses = [a.split('/') for a in addresses.split(',') if a]
    _state['counter'] += 1
    n = str(_state['counter'])
    path = '/org/freedesktop/NetworkManager/IP4Config/' + n
    servers = [s for s in nameservers.split(',') if s]
    self.AddObject(path, IP4_IFACE, {
        'Addresses': dbus.Array([dbus.Array([_ip_to_network_uint(a), dbus.UInt32(int(p)), _ip_to_network_uint(g)],
                                            signature='u') for a, p, g in addresses], signature='au'),
        'AddressData': dbus.Array([dbus.Dictionary({'address': a, 'prefix': dbus.UInt32(int(p))}, signature='sv')
                                   for a, p, _g in addresses], signature='a{sv}'),
        'Gateway': gateway,
        'Nameservers': dbus.Array([_ip_to_network_uint(s) for s in servers], signature='u'),
        'NameserverData': dbus.Array([dbus.Dictionary({'address': s}, signature='sv') for s in servers],
                                     signature='a{sv}'),
        'Domains': dbus.Array([], signature='s'),
        'Searches': dbus.Array([], signature='s'),
        'DnsOptions': dbus.Array([], signature='s'),
        'DnsPriority': dbus.Int32(0),
        'Routes': dbus.Array([], signature='au'),
        'RouteData': dbus.Array([], signature='a{sv}'),
        'WinsServers': dbus.Array([], signature='u'),
        'WinsServerData': dbus.Array([], signature='s'),
    }, [])
    self.object_manager_emit_added(path)
    dev_obj = dbusmock.get_object(dev_path)
    _set_or_add(dev_obj, DEVICE_IFACE, 'Ip4Config', dbus.ObjectPath(path))
    if dhcp == 'yes':
        dpath = '/org/freedesktop/NetworkManager/DHCP4Config/' + n
        self.AddObject(dpath, DHCP4_IFACE, {'Options': dbus.Dictionary({'ip_address': '10.0.0.1'}, signature='sv')},
                       [])
        self.object_manager_emit_added(dpath)
        _set_or_add(dev_obj, DEVICE_IFACE, 'Dhcp4Config', dbus.ObjectPath(dpath))
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='s')
def ZvActivateDevice(self, dev_path, name):
    '''Marks the device activated with an active connection of a stored profile.'''
    conn = self.SettingsAddConnection(dbus.Dictionary({
        'connection': dbus.Dictionary({'id': name, 'type': '802-3-ethernet', 'uuid': 'uuid-' + name},
                                      signature='sv')}, signature='sa{sv}'))
    return self.AddActiveConnection([dev_path], conn, '/', name, dbus.UInt32(2))


@dbus.service.method(MOCK_IFACE, in_signature='ssssyuu', out_signature='s')
def ZvAddAccessPoint(self, dev_path, name, ssid, bssid, strength, wpa_flags, rsn_flags):
    '''An access point with its own WPA and RSN flags.'''
    path = self.AddAccessPoint(dev_path, name, ssid, bssid, dbus.UInt32(2), dbus.UInt32(2437), dbus.UInt32(54000),
                               dbus.Byte(strength), dbus.UInt32(0))
    ap = dbusmock.get_object(path)
    ap.Set(base.ACCESS_POINT_IFACE, 'WpaFlags', dbus.UInt32(wpa_flags))
    ap.Set(base.ACCESS_POINT_IFACE, 'RsnFlags', dbus.UInt32(rsn_flags))
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def ZvSetActiveAccessPoint(self, dev_path, ap_path):
    _set_or_add(dbusmock.get_object(dev_path), WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(ap_path))


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def ZvSetConnectivity(self, connectivity):
    _set_or_add(dbusmock.get_object(MANAGER_OBJ), MANAGER_IFACE, 'Connectivity', dbus.UInt32(connectivity))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def ZvRefuseConnections(self, message):
    '''A non-empty message makes AddAndActivateConnection fail with it.'''
    _state['refuse'] = message


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def ZvDeactivated(self):
    '''The active-connection paths deactivated so far.'''
    return dbus.Array(_state['deactivated'], signature='s')
