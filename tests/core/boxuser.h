#pragma once

// Makes sure the user database knows the box user (user and group 1000),
// so that privilege changes to it can be tried on any machine. When the
// host has no such entry, copies of /etc/passwd and /etc/group with it are
// bind-mounted over the originals inside the test's private mount namespace.
// False when that cannot be arranged.
bool ensureBoxUser();
