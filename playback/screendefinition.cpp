/*
 * Turns a tree of split screens into flat lists of visible and hidden rectangles and fits them to
 * a real screen. ScreenDefinition::fromXml collects the split screens by number and, if all are
 * valid, calcSplitScreenRectangles walks the tree recursively, storing each leaf's place as
 * fractions of the main split screen. getRelativeRect of the definition picks the area of the
 * screen with the right proportions; that of a rectangle turns its fractions into pixels of a
 * given frame. The walk shares the pending numbers, the current path and a step counter as
 * members.
 */
#include "playback/screendefinition.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcSplitScreen, "playback.data.splitscreen")
Q_LOGGING_CATEGORY(lcScreenDefinition, "playback.data.screendefinition")

const QString kModule = QStringLiteral("SplitScreen");
const QByteArray kModuleUtf8 = kModule.toUtf8();
// A name's position in these two lists is cast straight to the enum value, so the order must match
// SplitType and Splitting.
const QStringList kSplitTypes = {QStringLiteral("Default"), QStringLiteral("Hidden")};
const QStringList kSplittings = {QStringLiteral("None"), QStringLiteral("Horizontal"), QStringLiteral("Vertical")};
const QString kSplitScreen = QStringLiteral("SplitScreen");
// Layouts are compared as pixels inside this frame.
const QRect kCompareFrame(0, 0, 3840, 2160);
// Real layouts are a few levels deep. A file whose child numbers form a very
// deep chain, or split screens shared by both children level after level
// (each level doubles the regions), would otherwise exhaust the stack or
// memory; the computation stops there.
constexpr int kMaxDepth = 256;
// Counts the calls of one whole calculation. If both children are the same split screen at each
// level, a root with 16 levels below it would need 131071 calls and is cut off here.
constexpr int kMaxSteps = 100000;

// Ratios come from the file and may be negative or huge, which puts a region
// far outside its frame. Pixel values are kept within a range where neither
// the conversion to int nor QRect's own corner arithmetic can overflow.
int toPixel(double value)
{
    // The limit is 2^29, so adding a limited position and a limited size gives at most 2^30, which
    // still fits an int.
    constexpr double kLimit = double(1 << 29);
    // NaN passes through min and max unpredictably, and converting it to int is undefined, so it
    // is caught first.
    if (std::isnan(value))
        return 0;
    return int(std::max(-kLimit, std::min(value, kLimit)));
}
} // namespace

namespace zv {
namespace psdata {

SplitScreen SplitScreen::fromXml(const QDomElement &element)
{
    SplitScreen split;
    if (element.isNull()) {
        qCCritical(lcSplitScreen, "%s: XML element is null", kModuleUtf8.constData());
        return split;
    }
    bool error = false;
    split.nr = parseIntFromXmlAttr(element, QStringLiteral("nr"), true, kModule, error);
    split.name = getStringFromXmlAttr(element, QStringLiteral("name"), false, kModule, error);
    split.psID = parseIntFromXmlAttr(element, QStringLiteral("psID"), false, kModule, error);
    split.widthRatio = parseIntFromXmlAttr(element, QStringLiteral("widthRatio"), true, kModule, error);
    split.heightRatio = parseIntFromXmlAttr(element, QStringLiteral("heightRatio"), true, kModule, error);

    const auto readEnum = [&](const char *attribute, const QStringList &names) {
        const QString name = QString::fromLatin1(attribute);
        // An absent attribute comes back as a null string, for which indexOfName returns -1; it is
        // then logged both as missing and as unknown.
        const int value = indexOfName(names, getStringFromXmlAttr(element, name, true, kModule, error));
        if (value < 0) {
            qCCritical(lcSplitScreen, "%s: Unknown value for attribute %s", kModuleUtf8.constData(), attribute);
            error = true;
        }
        return value;
    };
    split.splitType = static_cast<SplitType>(readEnum("splitType", kSplitTypes));
    split.splitting = static_cast<Splitting>(readEnum("splitting", kSplittings));

    // Child numbers are demanded only of a split screen that is divided; for the others they are
    // not read at all.
    if (split.splitting == Horizontal || split.splitting == Vertical) {
        split.child1Nr = parseIntFromXmlAttr(element, QStringLiteral("child1Nr"), true, kModule, error);
        split.child2Nr = parseIntFromXmlAttr(element, QStringLiteral("child2Nr"), true, kModule, error);
    }
    // A leaf without psID only draws a warning: it stays valid and still becomes a region.
    if (split.splitting == None && split.psID < 0)
        qCWarning(lcSplitScreen, "%s: Missing value for %s", kModuleUtf8.constData(), "psID");
    split.m_isNull = false;
    split.m_isValid = !error;
    return split;
}

SplitScreenRectangle::SplitScreenRectangle(int nr, const QString &name, int psID, double x, double y, double width,
                                           double height, SplitScreen::SplitType splitType)
    : nr(nr)
    , name(name)
    , psID(psID)
    , x(x)
    , y(y)
    , width(width)
    , height(height)
    , splitType(splitType)
{
}

QRect SplitScreenRectangle::getRelativeRect(const QRect &frame) const
{
    const double w = frame.width();
    const double h = frame.height();
    // Only the upper end is capped. A negative fraction passes through and puts the region left of
    // or above the frame.
    const auto clamp = [](double f) { return f >= 1.0 ? 1.0 : f; };
    // Positions round down and sizes round up, so neighbours may overlap by a pixel but leave no
    // gap. In a frame 1921 wide starting at 0, the right half starts at 960 and is 961 wide,
    // ending exactly at the edge; the left half is also 961 wide and covers pixel 960 too.
    const int left = toPixel(std::floor(frame.left() + clamp(x) * w));
    const int top = toPixel(std::floor(frame.top() + clamp(y) * h));
    const int width = toPixel(std::ceil(clamp(this->width) * w));
    const int height = toPixel(std::ceil(clamp(this->height) * h));
    return QRect(left, top, width, height);
}

ScreenDefinition ScreenDefinition::fromXml(const QDomElement &element)
{
    ScreenDefinition definition;
    if (element.isNull()) {
        qCCritical(lcScreenDefinition, "ScreenDefinition: XML element is null");
        return definition;
    }
    bool error = false;
    const QDomNodeList splits = element.elementsByTagName(kSplitScreen);
    if (splits.isEmpty()) {
        qCCritical(lcScreenDefinition, "ScreenDefinition: Missing %s elements", "SplitScreen");
        error = true;
    }
    for (int i = 0; i < splits.count(); ++i) {
        const SplitScreen split = SplitScreen::fromXml(splits.at(i).toElement());
        // The number is the key, so a later split screen with the same nr replaces the earlier
        // one.
        if (split.isValid())
            definition.splitScreens.insert(split.nr, split);
        else
            error = true;
    }
    definition.m_isNull = false;
    // Rectangles are computed only when every split screen was read without a fault; otherwise
    // both lists stay empty. Problems found during the calculation itself leave regions out but do
    // not make the definition invalid.
    if (!error) {
        definition.m_isValid = true;
        definition.calcSplitScreenRectangles();
    }
    return definition;
}

void ScreenDefinition::calcSplitScreenRectangles()
{
    if (splitScreens.isEmpty())
        return;
    pendingSplitScreenNrs = splitScreens.keys();
    m_steps = 0;
    m_tooLarge = false;
    // The map is sorted by nr, so the main split screen is the one with the smallest number. Its
    // ratios are the divisor for all sizes and offsets, and must be set before the walk begins.
    const SplitScreen &main = splitScreens.first();
    mainWidthRatio = main.widthRatio;
    mainHeightRatio = main.heightRatio;
    // The first pass places the main tree and strikes off each number it reaches. If 1 is divided
    // into 2 and 3, one pass empties the list; a number not reached from there starts a tree of
    // its own at the origin.
    while (!pendingSplitScreenNrs.isEmpty()) {
        const int nr = pendingSplitScreenNrs.first();
        m_path.clear();
        createSplitScreenRectangle(splitScreens.value(nr), 0.0, 0.0);
        // A split screen that is not in the map cannot be placed; never loop on it.
        pendingSplitScreenNrs.removeAll(nr);
    }
    m_path.clear();
}

void ScreenDefinition::createSplitScreenRectangle(const SplitScreen &splitScreen, double x, double y)
{
    // Done before any return, so that a split screen reached as a child is not started again as a
    // root, even when no region is made for it.
    pendingSplitScreenNrs.removeAll(splitScreen.nr);
    // The path holds the ancestors of this call, so a loop such as 1 to 2 and back to 1 ends here.
    // A split screen that two branches share is not on its own path and is placed twice.
    if (m_path.contains(splitScreen.nr))
        return;
    if (m_path.size() >= kMaxDepth || ++m_steps > kMaxSteps) {
        // The flag limits the message to one per calculation, however many branches are cut off.
        if (!m_tooLarge)
            qCCritical(lcScreenDefinition, "ScreenDefinition: Split screen tree too large, regions left out");
        m_tooLarge = true;
        return;
    }

    // Sizes are relative to the main split screen, not to the parent. With a main of 16 by 9, a
    // split screen of 8 by 9 gets width 0.5 and height 1.0.
    const double w = mainWidthRatio == 0 ? 0.0 : double(splitScreen.widthRatio) / mainWidthRatio;
    double h = 0.0;
    const bool hidden = splitScreen.splitType == SplitScreen::Hidden;
    // With a main height of 0, a hidden split screen goes on with height 0, while a visible one is
    // dropped together with its children.
    if (mainHeightRatio == 0) {
        if (!hidden) {
            qCCritical(lcScreenDefinition, "ScreenDefinition: Won't create visible split rectangle with zero dimensions");
            return;
        }
    } else {
        h = double(splitScreen.heightRatio) / mainHeightRatio;
        if (!hidden) {
            // Exact comparison works here, because dividing two equal ratios gives precisely 1.0
            // and the origin is passed in as a literal 0.0. A divided main split screen takes the
            // flag as well, so a visible child that fills the whole area at the origin is refused.
            if (x == 0.0 && y == 0.0 && w == 1.0 && h == 1.0 && splitScreen.splitType == SplitScreen::Default) {
                if (mainRectangleCreated) {
                    qCCritical(lcScreenDefinition, "ScreenDefinition: Tried to create two main rectangles (x:0, y:0)");
                    return;
                }
                mainRectangleCreated = true;
            }
            // Hidden split screens are exempt and may have a size of zero.
            if (w == 0.0 || h == 0.0) {
                qCCritical(lcScreenDefinition,
                           "ScreenDefinition: Won't create visible split rectangle with zero dimensions");
                return;
            }
        }
    }

    switch (splitScreen.splitting) {
    case SplitScreen::None: {
        // Only undivided split screens become rectangles; a divided one merely positions its
        // children.
        const SplitScreenRectangle rect(splitScreen.nr, splitScreen.name, splitScreen.psID, x, y, w, h,
                                        splitScreen.splitType);
        if (splitScreen.splitType == SplitScreen::Default)
            visibleRectangles.append(rect);
        else if (hidden)
            hiddenRectangles.append(rect);
        return;
    }
    case SplitScreen::Horizontal:
    case SplitScreen::Vertical: {
        // Both children must exist. If one is missing, the other is not placed through this parent
        // either.
        if (!splitScreens.contains(splitScreen.child1Nr) || !splitScreens.contains(splitScreen.child2Nr)) {
            qCCritical(lcScreenDefinition, "ScreenDefinition: Child referenced by SplitScreen does not exist");
            return;
        }
        const SplitScreen first = splitScreens.value(splitScreen.child1Nr);
        const SplitScreen second = splitScreens.value(splitScreen.child2Nr);
        // Has to be on the path before the children are visited, and is taken off after both, so
        // that the path again ends with the parent when this call returns.
        m_path.append(splitScreen.nr);
        createSplitScreenRectangle(first, x, y);
        // Horizontal stacks the children: the second starts below the first. With a first
        // heightRatio of 3 and a main height of 12, it moves down by 0.25.
        if (splitScreen.splitting == SplitScreen::Horizontal) {
            // A hidden tree is still placed when the main height is 0; its offsets are 0 then.
            const double d = (first.heightRatio == 0 || mainHeightRatio == 0)
                ? 0.0
                : double(first.heightRatio) / mainHeightRatio;
            createSplitScreenRectangle(second, x, y + d);
        } else {
            // Vertical puts the children side by side, so the second moves right by the first
            // one's share of the main width: 4 of 16 gives 0.25.
            const double d = (first.widthRatio == 0 || mainWidthRatio == 0)
                ? 0.0
                : double(first.widthRatio) / mainWidthRatio;
            createSplitScreenRectangle(second, x + d, y);
        }
        m_path.removeLast();
        return;
    }
    default:
        qCCritical(lcScreenDefinition, "ScreenDefinition: Unknown Splitting type");
        return;
    }
}

double ScreenDefinition::mainHeightWidthRatio() const
{
    // The result is width divided by height, so 16 by 8 gives 2.0. A height of 0 or below counts
    // as 1 to avoid dividing by zero.
    return double(mainWidthRatio) / (mainHeightRatio <= 0 ? 1 : mainHeightRatio);
}

QRect ScreenDefinition::getRelativeRect(const QRect &screen) const
{
    // Without a main split screen, or with a ratio of 0 or below, there is
    // nothing to keep: the whole screen is used.
    if (mainWidthRatio <= 0 || mainHeightRatio <= 0)
        return screen;
    const int w = screen.width();
    const int h = screen.height();
    const double r = mainHeightWidthRatio();
    const double screenRatio = double(w) / (h <= 0 ? 1 : h);
    int newWidth = w;
    int newHeight = h;
    // Only the side that is too long shrinks. On a 1920 by 1080 screen, a ratio of 2.0 keeps the
    // width and cuts the height to 960, whereas a ratio of 1.0 keeps the height and cuts the width
    // to 1080.
    if (screenRatio > r)
        newWidth = int(r * h);
    else if (screenRatio < r)
        newHeight = int(w / r);
    // The spare pixels are split evenly to centre the area: a height of 960 on 1080 gives dy 60.
    // With an odd remainder, the extra pixel goes to the right or bottom.
    const int dx = int(std::floor((w - newWidth) / 2.0));
    const int dy = int(std::floor((h - newHeight) / 2.0));
    return QRect(screen.left() + dx, screen.top() + dy, newWidth, newHeight);
}

bool ScreenDefinition::dimensionsEqualTo(const ScreenDefinition &other) const
{
    // Rectangles are compared by position in the joined lists, visible before hidden, so the same
    // regions in another order count as different. Names, psID and visibility play no part.
    const QList<SplitScreenRectangle> mine = visibleRectangles + hiddenRectangles;
    const QList<SplitScreenRectangle> theirs = other.visibleRectangles + other.hiddenRectangles;
    if (mine.size() != theirs.size())
        return false;
    for (int i = 0; i < mine.size(); ++i) {
        // Comparing pixels instead of fractions ignores differences too small to change the
        // rounded result.
        if (mine.at(i).getRelativeRect(kCompareFrame) != theirs.at(i).getRelativeRect(kCompareFrame))
            return false;
    }
    return true;
}

} // namespace psdata
} // namespace zv
