#include "app/resourcestat.h"

#include "app/playerkestrand.h"

#include <QLoggingCategory>

// The series belong to the model and write in its category.
Q_DECLARE_LOGGING_CATEGORY(lcPlayerKestrand)

// ------------------------------------------------------------------ BaseResourceStat

BaseResourceStat::BaseResourceStat(PlayerKestrand *model, QObject *parent)
    : QObject(parent)
    , owner(model)
{
}

BaseResourceStat::~BaseResourceStat() = default;

PlayerKestrand *BaseResourceStat::model() const
{
    return owner ? owner : PlayerKestrand::Instance();
}

int BaseResourceStat::getChartMaximumIndex() const
{
    return chartMaximumIndex;
}

void BaseResourceStat::setChartMaximumIndex(int index)
{
    chartMaximumIndex = index;
    emit chartMaximumIndexChanged();
}

QList<int> BaseResourceStat::getStoredValues() const
{
    return storedValues;
}

void BaseResourceStat::addStoredValue(int value)
{
    storedValues.append(value);
    trimStoredValues();
    emit storedValuesChanged();
}

void BaseResourceStat::addToStoredValue(int index, int amount)
{
    if (index < 0 || index >= storedValues.size()) {
        qCWarning(lcPlayerKestrand) << "Stored value" << index << "is not in a series of" << storedValues.size();
        return;
    }
    storedValues[index] += amount;
    emit storedValuesChanged();
}

void BaseResourceStat::clearStoredValues()
{
    storedValues.clear();
    droppedValues = 0;
    emit storedValuesChanged();
}

void BaseResourceStat::trimStoredValues()
{
    // The chart maximum lies inside the last window (or was the value just
    // before it, which the next update compares with), so the window plus one
    // is all a series needs. The widest window seen counts, so a chart that
    // shrinks and grows again finds its older values still there.
    widestWindow = qMax(widestWindow, getChartValueQuantity());
    const int keep = qMax(widestWindow, 1) + 1;
    const int excess = storedValues.size() - keep;
    if (excess <= 0)
        return;
    storedValues.erase(storedValues.begin(), storedValues.begin() + excess);
    droppedValues += excess;
    if (chartMaximumIndex >= 0)
        setChartMaximumIndex(chartMaximumIndex >= excess ? chartMaximumIndex - excess : -1);
}

void BaseResourceStat::updateForNewStoredValue()
{
    const int n = storedValues.size();
    if (n == 0)
        return;
    const int v = storedValues.at(n - 1);
    const int q = getChartValueQuantity();
    const int i = chartMaximumIndex;
    if (i == -1 || i >= n || storedValues.at(i) < v) {
        setChartMaximumIndex(n - 1);
    } else if (q < n && i < n - q) {
        // The maximum has left the window: the oldest of the largest values inside it takes over.
        setChartMaximumIndex(-1);
        for (int pos = qMax(n - q, 0); pos < n; ++pos) {
            if (chartMaximumIndex == -1 || storedValues.at(pos) > storedValues.at(chartMaximumIndex))
                setChartMaximumIndex(pos);
        }
    }
}

int BaseResourceStat::getStoredValueCount() const
{
    return storedValues.size();
}

qint64 BaseResourceStat::getSampleCount() const
{
    return droppedValues + storedValues.size();
}

qint64 BaseResourceStat::getDroppedValueCount() const
{
    return droppedValues;
}

// ------------------------------------------------------------------ ResourceStat

ResourceStat::ResourceStat(PlayerKestrand *model, QObject *parent)
    : BaseResourceStat(model, parent)
{
}

int ResourceStat::getValue() const
{
    return value;
}

void ResourceStat::setValue(int newValue)
{
    value = newValue;
    emit valueChanged();
}

long double ResourceStat::getAverageValue() const
{
    return averageValue;
}

void ResourceStat::setAverageValue(long double newValue)
{
    averageValue = newValue;
    emit averageValueChanged();
}

int ResourceStat::getMaximumValue() const
{
    return maximumValue;
}

void ResourceStat::setMaximumValue(int newValue)
{
    maximumValue = newValue;
    emit maximumValueChanged();
}

QDateTime ResourceStat::getStableTime() const
{
    return stableTime;
}

void ResourceStat::setStableTime(QDateTime time)
{
    stableTime = time;
    emit timeChanged();
}

int ResourceStat::getStableSeconds() const
{
    if (!stableTime.isValid())
        return 0;
    // The series shown are always those of the current service, so its state sets the end.
    PlayerKestrand *m = model();
    const QDateTime end = m->isCurrentServiceRunning() ? QDateTime::currentDateTimeUtc()
                                                       : m->getCurrentServiceStopTime();
    if (!end.isValid())
        return 0;
    return int(stableTime.secsTo(end));
}

QString ResourceStat::getStableTimeString() const
{
    if (!stableTime.isValid())
        return QString();
    return formatSeconds(getStableSeconds());
}

QString ResourceStat::formatSeconds(qint64 seconds)
{
    // A clock set back makes an end point lie before its start; that reads as no time at all.
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const qint64 rest = seconds % 3600;
    QString text = QString::number(hours);
    if (hours <= 9)
        text.prepend(QLatin1Char('0'));
    return text + QLatin1Char(':') + QStringLiteral("%1:%2")
                                         .arg(rest / 60, 2, 10, QLatin1Char('0'))
                                         .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

int ResourceStat::getChartValueQuantity() const
{
    return model()->getResourceChartValueQuantity();
}

// ------------------------------------------------------------------ IORateStat

IORateStat::IORateStat(PlayerKestrand *model, QObject *parent)
    : BaseResourceStat(model, parent)
{
}

qint64 IORateStat::getTotalKilobytes() const
{
    return totalKilobytes;
}

void IORateStat::setTotalKilobytes(qint64 value)
{
    totalKilobytes = value;
    emit totalKilobytesChanged();
}

int IORateStat::getChartValueQuantity() const
{
    return model()->getIORateChartValueQuantity();
}
