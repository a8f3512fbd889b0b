#include "tests/core/boxuser.h"

#include "tests/support/testsupport.h"

#include <grp.h>
#include <pwd.h>

bool ensureBoxUser()
{
    if (::getpwuid(1000) && ::getgrgid(1000))
        return true;
    using zvtest::TestEnvironment;
    const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("etc"));
    QByteArray passwd = zvtest::readFile(QStringLiteral("/etc/passwd"));
    QByteArray group = zvtest::readFile(QStringLiteral("/etc/group"));
    if (!::getpwuid(1000))
        passwd += (passwd.endsWith('\n') || passwd.isEmpty() ? "" : "\n") + QByteArray("zvbox:x:1000:1000::/nonexistent:/bin/sh\n");
    if (!::getgrgid(1000))
        group += (group.endsWith('\n') || group.isEmpty() ? "" : "\n") + QByteArray("zvbox:x:1000:\n");
    if (!zvtest::writeFile(dir + QStringLiteral("/passwd"), passwd)
        || !zvtest::writeFile(dir + QStringLiteral("/group"), group))
        return false;
    if (!zvtest::bindMount(dir + QStringLiteral("/passwd"), QStringLiteral("/etc/passwd"))
        || !zvtest::bindMount(dir + QStringLiteral("/group"), QStringLiteral("/etc/group")))
        return false;
    return ::getpwuid(1000) && ::getgrgid(1000);
}
