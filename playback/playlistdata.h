#pragma once

// The base of every element of the playlist model and the attribute readers
// all element readers share.

#include <QString>
#include <QStringList>

class QDomElement;
class QJsonObject;

namespace zv {
namespace psdata {

class PlaylistData
{
public:
    PlaylistData() = default;
    PlaylistData(const PlaylistData &) = default;
    PlaylistData &operator=(const PlaylistData &) = default;
    virtual ~PlaylistData();

    // True until a reader has filled the object from an element.
    bool isNull() const { return m_isNull; }
    // True when the object was read and neither it nor a child had a fault.
    bool isValid() const { return m_isValid; }
    // True when the object was read (valid or not).
    explicit operator bool() const { return !m_isNull; }

    // Integer attribute in base 10; -1 when absent or unreadable (an error
    // only when `required`). The error flag is only ever set, never cleared.
    static int parseIntFromXmlAttr(const QDomElement &element, const QString &name, bool required,
                                   const QString &module, bool &error);
    // Attribute text as it stands; a null string when absent.
    static QString getStringFromXmlAttr(const QDomElement &element, const QString &name, bool required,
                                        const QString &module, bool &error);
    // JSON value converted to int as QVariant converts it; -1 when absent or unconvertible.
    static int parseIntFromJsonAttr(const QJsonObject &object, const QString &name, bool required,
                                    const QString &module, bool &error);
    // JSON string value; a null string when absent or not a string.
    static QString getStringFromJsonAttr(const QJsonObject &object, const QString &name, bool required,
                                         const QString &module, bool &error);

protected:
    // The boolean rule of playlist files: "true" or "1", in any case.
    static bool isTrueText(const QString &text);
    // Position of `text` in `names` (case-sensitive), or -1.
    static int indexOfName(const QStringList &names, const QString &text);

    bool m_isNull = true;
    bool m_isValid = false;
};

} // namespace psdata
} // namespace zv
