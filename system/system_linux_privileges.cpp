#include "system/system_linux.h"

#include "core/processhandling_lin.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPrivileges, "systemspecific", QtDebugMsg)

// The box user and group.
const uid_t boxUid = 1000;
const gid_t boxGid = 1000;

// Changes the owner of the entry itself: a symbolic link planted where a
// file was expected must not hand its target (say, a root-owned file) away.
int chownNoFollow(const QString &path, uid_t uid, gid_t gid)
{
    QByteArray native = QFile::encodeName(path);
    // A closing slash makes the system resolve a link in spite of
    // AT_SYMLINK_NOFOLLOW; folder paths are mostly written with one.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return ::fchownat(AT_FDCWD, native.constData(), uid, gid, AT_SYMLINK_NOFOLLOW);
}

} // namespace

bool SystemSpecific::hasRootPriviliges()
{
    return ::getuid() == 0;
}

void SystemSpecific::chownToUser(const QString &path)
{
    if (!hasRootPriviliges())
        return;
    chownNoFollow(path, boxUid, boxGid);
}

void SystemSpecific::chownToSystem(const QString &path)
{
    if (chownNoFollow(path, 0, 0) != 0) {
        const int error = errno;
        qCWarning(lcPrivileges) << "Unable to give" << path << "to root:" << QString::fromLocal8Bit(std::strerror(error));
    }
}

bool SystemSpecific::isWritableByUser(const QString &path)
{
    Q_UNUSED(path)
    return false;
}

void SystemSpecific::dropPrivilegesOrDie()
{
    if (ProcessHandling::dropPrivileges(int(boxUid)))
        return;
    const int error = errno;
    const char *text = std::strerror(error);
    std::fprintf(stderr, "setuid: Unable to drop user privileges: %s", text);
    std::fflush(stderr);
    qCCritical(lcPrivileges, "setuid: Unable to drop user privileges: %s", text);
    std::exit(1);
}

QString SystemSpecific::getBinaryBaseDir()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty())
        return QString();
    return QFileInfo(exe).absolutePath();
}
