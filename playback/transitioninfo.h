/*
 * Declares plain value types for animations: one item describes how a single screen item changes,
 * and a style pairs two of them. An item is filled by its constructor and then only read, from C++
 * or by name through Qt's meta-object system. The built-in styles are shared constants, which
 * users copy from or point to.
 */
#pragma once

// Animation descriptions of the changes between items on the screen: one
// item description, the pair of an incoming and an outgoing item, and the
// built-in styles.

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// Has no setters; a changed animation needs a new object or an assignment.
class TransitionInfo
{
    // Gives the class readable properties without making it a QObject, so it can still be copied.
    // There are no change signals, which fits the CONSTANT properties.
    Q_GADGET
    Q_PROPERTY(TransitionType type READ type CONSTANT)
    Q_PROPERTY(QString propertyName READ propertyName CONSTANT)
    Q_PROPERTY(int defaultDuration READ defaultDuration CONSTANT)
    Q_PROPERTY(double fromValue READ fromValue CONSTANT)
    Q_PROPERTY(double toValue READ toValue CONSTANT)
    Q_PROPERTY(int easing READ easing CONSTANT)
    Q_PROPERTY(bool foreground READ foreground CONSTANT)
    Q_PROPERTY(QString relative READ relative CONSTANT)
    Q_PROPERTY(QString shader READ shader CONSTANT)

public:
    enum TransitionType {
        PropertyTransition = 0,
        ShaderTransition = 1,
    };
    Q_ENUM(TransitionType)

    TransitionInfo() = default;
    // Takes the values as they are, without checking ranges or whether the type fits the shader
    // text.
    TransitionInfo(TransitionType type, const QString &propertyName, int defaultDuration, double fromValue,
                   double toValue, int easing, bool foreground, const QString &relative, const QString &shader);

    TransitionType type() const { return m_type; }
    QString propertyName() const { return m_propertyName; }
    int defaultDuration() const { return m_defaultDuration; }
    double fromValue() const { return m_fromValue; }
    double toValue() const { return m_toValue; }
    int easing() const { return m_easing; }
    bool foreground() const { return m_foreground; }
    QString relative() const { return m_relative; }
    QString shader() const { return m_shader; }

    bool operator==(const TransitionInfo &other) const;
    // Built on ==, so a new field needs adding to that operator only.
    bool operator!=(const TransitionInfo &other) const { return !(*this == other); }

private:
    // A default object is not the same as an item of SEAMLESS: its end value is 0, while the items
    // of that style run from 0 to 1.
    TransitionType m_type = PropertyTransition;
    QString m_propertyName;
    int m_defaultDuration = 0;
    double m_fromValue = 0.0;
    double m_toValue = 0.0;
    int m_easing = 0;
    bool m_foreground = false;
    QString m_relative;
    QString m_shader;
};

// Lets the type be stored in a QVariant. It has to stand outside any namespace and after the
// complete class.
Q_DECLARE_METATYPE(TransitionInfo)

struct TransitionStyle
{
    // For the item that appears; `outgoing` is for the one it replaces.
    TransitionInfo incoming;
    TransitionInfo outgoing;
};

namespace transitions {

extern const TransitionStyle STANDARD;
extern const TransitionStyle SEAMLESS;
extern const TransitionStyle CROSSFADE;
extern const TransitionStyle SCALE;
extern const TransitionStyle SCALE_FLY;
extern const TransitionStyle FLY;
extern const TransitionStyle FADE_FLY;
extern const TransitionStyle TILES_IN;
extern const TransitionStyle TILES_OUT;
extern const TransitionStyle DROP;
extern const TransitionStyle PIXELATE;
extern const TransitionStyle ZOOM;
extern const TransitionStyle TURN_PAGE;

// The styles by their lower-case names (without the standard and seamless ones).
extern const QMap<QString, const TransitionStyle *> MAP;

} // namespace transitions
