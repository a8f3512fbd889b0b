// The daily service password, checksum files, directories and file copies,
// and the simple questions to other tools and to the box.

#include "system/misccommon.h"

#include "config/boxsettings.h"
#include "config/commonpresets.h"
#include "config/config.h"
#include "core/logger.h"
#include "core/pathbuilder.h"
#include "core/toolidentity.h"
#include "system/dbusutils.h"
#include "system/system_linux.h"

#include <QCryptographicHash>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const QString toolCacheFolderName = QString::fromUtf8(zv::tool::name());

namespace {
Q_LOGGING_CATEGORY(lcMiscOps, "misccommon", QtDebugMsg)

const QString ZV_DBUS_INTERFACE_PLAYERDETAILS = QStringLiteral("com.zorvane.tools.zvPlayer.Details");
const QString ZV_DBUSMETHOD_SECURESPOTMODE = QStringLiteral("hasSecureSpotModeEnabled");

// The installation-wide secrets live in common.ini so a box can change them;
// these defaults are the values every tool used before they became settings.
const QString DAILY_PASSWORD_BASE_SALT_KEY = QStringLiteral("Security/dailyPasswordBaseSalt");
const QString CHECKSUM_SALT_KEY = QStringLiteral("Security/checksumSalt");
const char DEFAULT_DAILY_PASSWORD_BASE_SALT[] =
    "Kq7#vR2!pX9@tL4$wZ6%nB1^cM8&dF3*gH5(jS0)yU-Ae_Io+Er=Ty[Ui]Op{As}Df|Gh;J";
const char DEFAULT_CHECKSUM_SALT[] = "Zx4Pq8Lm2Vt6";
static_assert(sizeof(DEFAULT_DAILY_PASSWORD_BASE_SALT) - 1 == 71, "the base salt has 71 characters");
static_assert(sizeof(DEFAULT_CHECKSUM_SALT) - 1 == 12, "the checksum salt has 12 characters");

// The password alphabet; its order is part of every password.
const char PASSWORD_ALPHABET[] = "sTjKibMnF4J5kEAm2SfuPLN37HR9dCpeDrhgaUGcB6qt8Qv";
static_assert(sizeof(PASSWORD_ALPHABET) - 1 == 47, "the alphabet has 47 characters");

bool verbose()
{
    return Logger::instance.logLevel > 2;
}

QString installationSetting(const QString &key, const char *fallback)
{
    zv::CommonPresets presets(nullptr);
    const QString value = presets.value(key).toString();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

const QByteArray &checksumSalt()
{
    static const QByteArray salt = installationSetting(CHECKSUM_SALT_KEY, DEFAULT_CHECKSUM_SALT).toUtf8();
    return salt;
}

const QStringList &dataTypes()
{
    static const QStringList types{QStringLiteral("qmlc"), QStringLiteral("jsc"), QStringLiteral("xml"),
                                   QStringLiteral("json"), QStringLiteral("txt"), QStringLiteral("log"),
                                   QStringLiteral("md5")};
    return types;
}

QString suffixOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString fromPath(const std::string &path)
{
    return QString::fromUtf8(path.c_str(), int(path.size()));
}

bool writableByProcess(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool existsOrIsLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool removeAnything(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Asks the screen controller, else the screen-utils program, for a screenshot
// written to `path`.
void requestScreenshot(const QString &path)
{
    QDBusInterface controller(QStringLiteral("com.zorvane.tools.zvScreenController"), QStringLiteral("/"),
                              QStringLiteral("com.zorvane.tools.zvScreenController.Info"),
                              DBusUtils::getPreferedZVBus());
    if (controller.isValid()) {
        controller.call(QStringLiteral("saveScreenshot"), path);
        return;
    }
    QProcess proc;
    proc.start(fromPath(PathBuilder::pathToToolVersion("zvLauncher", "current")),
               {QStringLiteral("-t"), QStringLiteral("zvScreenUtils"), QStringLiteral("-u"), QStringLiteral("1000"),
                QStringLiteral("-a"), QStringLiteral("\"-f %1\"").arg(path)});
    if (!proc.waitForFinished(30000)) {
        proc.kill();
        proc.waitForFinished(1000);
    }
    if (lcMiscOps().isDebugEnabled()) {
        qCDebug(lcMiscOps, "Screen Util Output: %s", proc.readAllStandardOutput().constData());
        qCDebug(lcMiscOps, "Screen Util Outerr: %s", proc.readAllStandardError().constData());
    }
}
} // namespace

// ---------------------------------------------------------------- daily service password

QString MiscCommon::getDailyPassword(QDate date)
{
    zv::BoxSettings box(nullptr);
    zv::CommonPresets presets(nullptr);
    QString configured = box.val(zv::BoxSettings::DailyPasswordSalt).toString();
    if (configured.isEmpty())
        configured = presets.val(zv::CommonPresets::DailyPasswordSalt).toString();
    QString base = presets.value(DAILY_PASSWORD_BASE_SALT_KEY).toString();
    if (base.isEmpty())
        base = QString::fromLatin1(DEFAULT_DAILY_PASSWORD_BASE_SALT);

    const QString text = base + configured + date.toString(QStringLiteral("yyyy-MM-dd"));
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    if (digest.size() != 32)
        return QString();
    QString password;
    for (int group = 0; group < 8; ++group) {
        int sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += static_cast<unsigned char>(digest.at(group * 4 + i));
        password.append(QLatin1Char(PASSWORD_ALPHABET[sum % 47]));
    }
    return password;
}

// ---------------------------------------------------------------- checksum files

QByteArray MiscCommon::getChecksumForFile(const QString &path, bool salted)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    if (salted)
        hash.addData(checksumSalt());
    file.close();
    return hash.result();
}

QMap<QString, QByteArray> MiscCommon::getChecksumsForDirectory(const QString &path, bool salted, bool skipDataTypes)
{
    QMap<QString, QByteArray> result;
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return result;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir()) {
            const QMap<QString, QByteArray> sub = getChecksumsForDirectory(entry.absoluteFilePath(), salted, skipDataTypes);
            for (auto it = sub.constBegin(); it != sub.constEnd(); ++it)
                result.insert(entry.fileName() + QLatin1Char('/') + it.key(), it.value());
        } else if (entry.isFile()) {
            if (skipDataTypes && dataTypes().contains(suffixOf(entry.fileName())))
                continue;
            result.insert(entry.fileName(), getChecksumForFile(entry.absoluteFilePath(), salted));
        }
    }
    return result;
}

bool MiscCommon::writeChecksumFileForDirectory(const QDir &dir, const QString &fileName, bool salted,
                                               bool skipDataTypes)
{
    // The map is made before the checksum file is touched.
    const QMap<QString, QByteArray> sums = getChecksumsForDirectory(dir.absolutePath(), salted, skipDataTypes);
    const QString path = dir.filePath(fileName);
    // A folder of that name is never replaced by the file.
    if (QFileInfo(path).isDir()) {
        qCCritical(lcMiscOps, "Could not delete existing checksum file");
        return false;
    }
    // Written beside the old file and renamed over it: a failed write leaves the
    // old file, never a truncated one that looks complete.
    QSaveFile file(path);
    // Unbuffered, so a failing write is seen by QSaveFile itself: a buffered one
    // failing in commit()'s flush would still be renamed over the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCCritical(lcMiscOps, "Could not write checksum file");
        return false;
    }
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        const QByteArray line = it.value().toHex() + ' ' + it.key().toUtf8() + '\n';
        if (file.write(line) != line.size()) {
            qCCritical(lcMiscOps, "Unexpected amount of bytes written when writing checksum file");
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        // A failed rename means the old entry could not be replaced.
        if (file.error() == QFileDevice::RenameError)
            qCCritical(lcMiscOps, "Could not delete existing checksum file");
        else
            qCCritical(lcMiscOps, "Could not write checksum file");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- directories and copies

void MiscCommon::checkOrCreateDir(const QString &path, bool forUser)
{
    const QByteArray native = path.toUtf8();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(path)) {
            // Taken now: the message stream may change errno before it is read.
            const int error = errno;
            if (SystemSpecific::hasRootPriviliges()) {
                qCCritical(lcMiscOps) << "Cannot create directory '" << native.constData() << "': "
                                      << std::strerror(error);
            } else {
                qCWarning(lcMiscOps) << "Cannot create directory '" << native.constData()
                                     << "'. Exiting and hoping for elevated tool to do that.";
            }
            std::exit(1);
        }
        if (forUser)
            SystemSpecific::chownToUser(path);
        else
            SystemSpecific::chownToSystem(path);
        return;
    }
    if (info.isFile()) {
        std::fprintf(stderr, "Cannot create directory '%s'. There is a file with this name.", native.constData());
        std::fflush(stderr);
        std::exit(1);
    }
    if (!forUser)
        return;
    if (info.ownerId() == 0 || !writableByProcess(path)) {
        SystemSpecific::chownToUser(path);
        if (!writableByProcess(path)) {
            const int error = errno;
            if (SystemSpecific::hasRootPriviliges()) {
                qCCritical(lcMiscOps) << "Cannot make directory '" << native.constData() << "' writable: "
                                      << std::strerror(error);
            } else {
                qCWarning(lcMiscOps, "Cannot make directory '%s' writable. Exiting and hoping for elevated tool to "
                                     "do that.",
                          native.constData());
                std::fprintf(stdout,
                             "Cannot make directory '%s' writable. Exiting and hoping for elevated tool to do that.",
                             path.toLocal8Bit().constData());
                std::fflush(stdout);
            }
            std::exit(1);
        }
    }
}

void MiscCommon::checkAndCreateDirectories()
{
    qCDebug(lcMiscOps, "Checking and creating directories");
    const std::string paths[] = {
        PathBuilder::getDataRoot(),
        PathBuilder::getCacheRoot(),
        PathBuilder::getMediaDirectory(),
        PathBuilder::getThumbnailDirectory(),
        PathBuilder::getComposerContentDirectory(),
        PathBuilder::getKPWMediaDirectory(),
        PathBuilder::getPlaytimesDirectory(),
        PathBuilder::getPlaylistDirectory(),
        PathBuilder::getLogRoot(),
        PathBuilder::getLogDirectory(zv::tool::name()),
        PathBuilder::getDatabaseDirectory(),
        PathBuilder::getUpdatesDirectory(),
        PathBuilder::getTmpDirectory(),
        PathBuilder::getIniRoot(),
        PathBuilder::getPresetsRoot(),
        PathBuilder::getScreenControllerPresetsPath(),
        PathBuilder::getKeysDirectory(),
        PathBuilder::getScreenConfigDirectory(),
        PathBuilder::getQmlAddonRoot(),
        PathBuilder::getAddonDataRoot(),
        PathBuilder::getAddonConfigRoot(),
    };
    for (const std::string &p : paths)
        checkOrCreateDir(fromPath(p), true);
}

void MiscCommon::setQSettingsPaths()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fromPath(PathBuilder::getIniRoot()));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, fromPath(PathBuilder::getPresetsRoot()));
}

bool MiscCommon::copyRecursively(const QString &source, const QString &destination, bool overwrite)
{
    const QFileInfo src(source);
    if (src.isDir()) {
        const QFileInfo dst(destination);
        QDir parent = dst.absoluteDir();
        if (!parent.exists())
            return false;
        const QString name = dst.fileName();
        if (!parent.exists(name) && !parent.mkdir(name))
            return false;
        if (!QFileInfo(destination).isDir())
            return false;
        const QString srcRoot = src.absoluteFilePath();
        const QString dstRoot = QFileInfo(destination).absoluteFilePath();
        const QStringList entries =
            QDir(source).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
        for (const QString &entry : entries) {
            if (!copyRecursively(srcRoot + QLatin1Char('/') + entry, dstRoot + QLatin1Char('/') + entry, overwrite))
                return false;
        }
        return true;
    }
    if (src.isSymLink()) {
        if (overwrite && existsOrIsLink(destination))
            removeAnything(destination);
        const QString target = src.symLinkTarget();
        const QString relative = QDir(src.absolutePath()).relativeFilePath(target);
        if (verbose() && lcMiscOps().isInfoEnabled())
            qCInfo(lcMiscOps, "Symlink '%s' to '%s'", qUtf8Printable(destination), qUtf8Printable(relative));
        return ::symlink(QFile::encodeName(relative).constData(), QFile::encodeName(destination).constData()) == 0;
    }
    if (overwrite && existsOrIsLink(destination))
        removeAnything(destination);
    return QFile::copy(source, destination);
}

bool MiscCommon::cleanDir(QDir &dir)
{
    if (verbose() && lcMiscOps().isInfoEnabled())
        qCInfo(lcMiscOps, "Cleaning directory '%s'", qUtf8Printable(dir.absolutePath()));
    bool result = true;
    const QStringList files =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : files) {
        if (!result)
            break;
        result = ::unlink(QFile::encodeName(dir.absoluteFilePath(name)).constData()) == 0;
    }
    const QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : dirs) {
        if (!result)
            break;
        result = QDir(dir.absoluteFilePath(name)).removeRecursively();
    }
    return result;
}

// ---------------------------------------------------------------- tool queries

QString MiscCommon::getVersion(const QString &tool)
{
    return DBusUtils::getPropertyFromBusService(QStringLiteral(ZV_DBUS_TOOL_PREFIX) + tool,
                                                QStringLiteral("/CommonDetails"),
                                                QStringLiteral("com.zorvane.CommonDetails"), QStringLiteral("Version"))
        .toString();
}

bool MiscCommon::isPlayerInSecureSpotMode()
{
    const int screens = SystemSpecific::getScreenCount();
    if (screens < 1)
        return false;
    bool result = false;
    for (int n = 1; n <= screens; ++n) {
        QString name = QStringLiteral(ZV_DBUS_TOOL_PREFIX "zvPlayer");
        if (n >= 2)
            name += QString::number(n);
        if (!DBusUtils::isBusServiceRunning(name, DBusUtils::getPreferedZVBusType()))
            continue;
        const QDBusMessage call = QDBusMessage::createMethodCall(name, QStringLiteral("/"),
                                                                 ZV_DBUS_INTERFACE_PLAYERDETAILS,
                                                                 ZV_DBUSMETHOD_SECURESPOTMODE);
        const QDBusMessage reply = DBusUtils::getPreferedZVBus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QVariant answer = reply.arguments().first();
        if (!result && answer.canConvert<bool>())
            result = answer.toBool();
    }
    return result;
}

QByteArray MiscCommon::getScreenContent()
{
    const QString path = fromPath(PathBuilder::getCacheRoot()) + QStringLiteral("screenshot.png");
    // The file of an earlier screenshot must never pass for the new one: it is
    // removed first, and if it cannot be, only a file written after now counts.
    QDateTime oldStamp;
    if (existsOrIsLink(path) && !QFile::remove(path))
        oldStamp = QFileInfo(path).lastModified();

    requestScreenshot(path);

    QFile file(path);
    const bool exists = file.exists();
    const bool fresh = !oldStamp.isValid() || QFileInfo(path).lastModified() > oldStamp;
    const bool open = exists && fresh && file.open(QIODevice::ReadOnly);
    if (!open) {
        qCCritical(lcMiscOps, "Error opening the screenshot file. Exists: %d isOpen: %d", exists ? 1 : 0, 0);
        return QByteArray();
    }
    const QByteArray content = file.readAll();
    file.close();
    return content;
}

void MiscCommon::doReboot()
{
    QFile file(fromPath(PathBuilder::getLifelineRebootDelayFile()));
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SystemSpecific::doReboot();
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QDateTime until = QDateTime::fromString(text.left(19), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!until.isValid() || until < QDateTime::currentDateTime())
        SystemSpecific::doReboot();
}

QNetworkProxy MiscCommon::createProxyFromParams(const QString &hostAndPort, const QString &user,
                                                const QString &password)
{
    QNetworkProxy result;
    const QStringList parts = hostAndPort.split(QLatin1Char(':'));
    QString host;
    int port = 0;
    if (parts.size() == 2) {
        host = parts.at(0);
        bool ok = false;
        port = parts.at(1).toInt(&ok, 10);
        // A port outside 1..65535 would wrap to another port: refuse it.
        if (!ok || port < 1 || port > 65535) {
            qCCritical(lcMiscOps) << "Invalid proxy specified '" << hostAndPort.toUtf8().constData() << "'";
            host.clear();
        }
    } else {
        host = hostAndPort;
    }
    if (!host.isEmpty())
        result = QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port), user, password);
    return result;
}

bool MiscCommon::setGlobalProxyFromConfig(Config *config, bool webProxy)
{
    if (!config)
        return false;
    QString proxy, user, password;
    if (!webProxy || config->getBool(CONFIG_USE_CMSPROXY_AS_WEBPROXY)) {
        proxy = config->getString(CONFIG_PROXY);
        user = config->getString(CONFIG_PROXY_USER);
        password = config->getString(CONFIG_PROXY_PASS);
    } else {
        proxy = config->getString(CONFIG_WEBPROXY);
        user = config->getString(CONFIG_WEBPROXY_USER);
        password = config->getString(CONFIG_WEBPROXY_PASS);
    }
    QNetworkProxy::setApplicationProxy(proxy.isEmpty() ? QNetworkProxy() : createProxyFromParams(proxy, user, password));
    return true;
}

bool MiscCommon::isLocalIpAddress(QString address)
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses) {
        if (a.toString() == address)
            return true;
    }
    return false;
}

QString MiscCommon::getFirstMacAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return iface.hardwareAddress();
    }
    return QStringLiteral("00:00:00:00:00:00");
}

qint64 MiscCommon::getFreeDiskSizeMb()
{
    QStorageInfo root(QStringLiteral("/"));
    root.refresh();
    return root.bytesAvailable() / 1048576;
}

qint64 MiscCommon::getUsedDiskSizeMb()
{
    QStorageInfo root(QStringLiteral("/"));
    root.refresh();
    return (root.bytesTotal() - root.bytesAvailable()) / 1048576;
}

qint64 MiscCommon::getTotalDiskSizeMb()
{
    QStorageInfo root(QStringLiteral("/"));
    root.refresh();
    return root.bytesTotal() / 1048576;
}

quint64 MiscCommon::getFreeRamMb()
{
    return SystemSpecific::getFreeRamKb() / 1024;
}

quint64 MiscCommon::getUsedRamMb()
{
    const quint64 total = SystemSpecific::getTotalRamKb(), free = SystemSpecific::getFreeRamKb();
    return (free > total ? 0 : total - free) / 1024;
}

quint64 MiscCommon::getTotalRamMb()
{
    return SystemSpecific::getTotalRamKb() / 1024;
}

quint64 MiscCommon::getFreeVirtualMemoryMb()
{
    return SystemSpecific::getFreeSwapKb() / 1024;
}

quint64 MiscCommon::getUsedVirtualMemoryMb()
{
    const quint64 total = SystemSpecific::getTotalSwapKb(), free = SystemSpecific::getFreeSwapKb();
    return (free > total ? 0 : total - free) / 1024;
}

quint64 MiscCommon::getTotalVirtualMemoryMb()
{
    return SystemSpecific::getTotalSwapKb() / 1024;
}
