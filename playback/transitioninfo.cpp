/*
 * Builds the constant animation styles and a map that finds most of them by name. Two small
 * helpers fill in the fields that property and shader animations don't share, and each style pairs
 * the item coming in with the one going out. The styles are set up at program start, so a global
 * object in another source file must not read them in its constructor: they may still be empty
 * then.
 */
#include "playback/transitioninfo.h"

TransitionInfo::TransitionInfo(TransitionType type, const QString &propertyName, int defaultDuration,
                               double fromValue, double toValue, int easing, bool foreground,
                               const QString &relative, const QString &shader)
    : m_type(type)
    , m_propertyName(propertyName)
    , m_defaultDuration(defaultDuration)
    , m_fromValue(fromValue)
    , m_toValue(toValue)
    , m_easing(easing)
    , m_foreground(foreground)
    , m_relative(relative)
    , m_shader(shader)
{
}

// The values are compared exactly, with no tolerance. That suits copies of the built-in styles,
// but a computed 0.1 + 0.2 would differ from 0.3.
bool TransitionInfo::operator==(const TransitionInfo &other) const
{
    return m_type == other.m_type && m_propertyName == other.m_propertyName
        && m_defaultDuration == other.m_defaultDuration && m_fromValue == other.m_fromValue
        && m_toValue == other.m_toValue && m_easing == other.m_easing && m_foreground == other.m_foreground
        && m_relative == other.m_relative && m_shader == other.m_shader;
}

namespace {
constexpr int kOutCubic = 6;

// Leaves the shader text empty. An empty `name` gives an item that has a duration but names no
// property.
TransitionInfo property(const char *name, int ms, double from, double to, bool foreground,
                        const char *relative = "", int easing = 0)
{
    return TransitionInfo(TransitionInfo::PropertyTransition, QString::fromLatin1(name), ms, from, to, easing,
                          foreground, QString::fromLatin1(relative), QString());
}

// The animated property is fixed to "fade", which runs between the two given values.
TransitionInfo shader(int ms, double from, double to, bool foreground, const char *program)
{
    return TransitionInfo(TransitionInfo::ShaderTransition, QStringLiteral("fade"), ms, from, to, 0, foreground,
                          QString(), QString::fromLatin1(program));
}
} // namespace

namespace transitions {

// The two items differ only in duration: 350 ms coming in, 0 going out.
const TransitionStyle STANDARD{property("", 350, 0, 1, false), property("", 0, 0, 1, false)};
const TransitionStyle SEAMLESS{property("", 0, 0, 1, false), property("", 0, 0, 1, false)};
const TransitionStyle CROSSFADE{property("opacity", 1000, 0, 1, true), property("", 1000, 0, 1, false)};
const TransitionStyle SCALE{property("scale", 1000, 0, 1, true), property("scale", 1000, 1, 0, false)};
// The item going out is the one in the foreground here, unlike in SCALE.
const TransitionStyle SCALE_FLY{property("scale", 1000, 0, 1, false), property("x", 1000, 0, -1, true, "width")};
// Both items run over the same range width and time, so they stay exactly 1 apart: halfway, linear
// values are 0.5 and -0.5.
const TransitionStyle FLY{property("x", 1000, 1, 0, false, "width"), property("x", 1000, 0, -1, true, "width")};
const TransitionStyle FADE_FLY{property("opacity", 1000, 0, 1, true), property("x", 1000, 0, -1, false, "width")};
// TILES_OUT uses the same program the other way round: 1 to 0 on the item coming in here, 0 to 1
// on the item going out there.
const TransitionStyle TILES_IN{shader(1500, 1, 0, true, ":/glsl/tiles.glsl"), property("", 1500, 0, 1, false)};
const TransitionStyle TILES_OUT{property("", 1500, 0, 1, false), shader(1500, 0, 1, true, ":/glsl/tiles.glsl")};
const TransitionStyle DROP{property("", 1000, 0, 1, false), shader(1000, 0, 1, true, ":/glsl/drop.glsl")};
// The only style with a shader on both items. Their ranges are opposed: 1 to 0 coming in, 0 to 1
// going out.
const TransitionStyle PIXELATE{shader(1500, 1, 0, true, ":/glsl/pixelate.glsl"),
                               shader(1500, 0, 1, false, ":/glsl/pixelate.glsl")};
// Both items need the same easing to stay in step; the other styles keep the default of 0.
const TransitionStyle ZOOM{property("scale", 1000, 1.2, 1, false, "", kOutCubic),
                           property("opacity", 1000, 1, 0, true, "", kOutCubic)};
const TransitionStyle TURN_PAGE{property("", 1500, 0, 1, false), shader(1500, 0, 1, true, ":/glsl/turnpage.glsl")};

// Keys are matched with case, so a lookup needs the lower-case name. An unknown name looked up
// with value() gives a null pointer. The entries point at the constants above and are not to be
// deleted.
const QMap<QString, const TransitionStyle *> MAP = {
    {QStringLiteral("crossfade"), &CROSSFADE}, {QStringLiteral("fly"), &FLY},
    {QStringLiteral("fadefly"), &FADE_FLY},    {QStringLiteral("scale"), &SCALE},
    {QStringLiteral("scalefly"), &SCALE_FLY},  {QStringLiteral("tilesin"), &TILES_IN},
    {QStringLiteral("tilesout"), &TILES_OUT},  {QStringLiteral("drop"), &DROP},
    {QStringLiteral("pixelate"), &PIXELATE},   {QStringLiteral("zoom"), &ZOOM},
    {QStringLiteral("turnpage"), &TURN_PAGE},
};

} // namespace transitions
