#pragma once

// Statistics series: the samples of one figure of one service, with what the
// user interface shows beside its chart. A series keeps only as many samples
// as the widest chart window it has been asked for needs (plus the one just
// left behind), so a tool that runs for months stays flat in memory; the
// average, maximum and stable time are held apart from the list.

#include <QDateTime>
#include <QList>
#include <QObject>

class PlayerKestrand;

class BaseResourceStat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int chartMaximumIndex READ getChartMaximumIndex NOTIFY chartMaximumIndexChanged)
    Q_PROPERTY(QList<int> storedValues READ getStoredValues NOTIFY storedValuesChanged)

public:
    // `model` answers the chart window and the current service's state; null
    // means the model singleton.
    explicit BaseResourceStat(PlayerKestrand *model = nullptr, QObject *parent = nullptr);
    ~BaseResourceStat() override;

    // Index into the stored values of the largest value inside the chart window; -1 when none.
    int getChartMaximumIndex() const;
    void setChartMaximumIndex(int index);

    // A copy of the stored values, oldest first.
    QList<int> getStoredValues() const;
    // Appends a value; the oldest values beyond what the chart can need are dropped.
    void addStoredValue(int value);
    // Adds `amount` to the stored value at `index`; an index outside the list is ignored.
    void addToStoredValue(int index, int amount);
    // Empties the list (and forgets the dropped ones).
    void clearStoredValues();
    // Recomputes the chart maximum index after the newest value was appended or changed.
    void updateForNewStoredValue();

    // Size of the chart window in values.
    virtual int getChartValueQuantity() const = 0;

    // Values held in the list now.
    int getStoredValueCount() const;
    // Values appended since the list was last cleared, dropped ones included.
    qint64 getSampleCount() const;
    // Values dropped from the front since the list was last cleared.
    qint64 getDroppedValueCount() const;

signals:
    void chartMaximumIndexChanged();
    void storedValuesChanged();

protected:
    PlayerKestrand *model() const;

private:
    void trimStoredValues();

    int chartMaximumIndex = -1;
    QList<int> storedValues;
    qint64 droppedValues = 0;
    int widestWindow = 0;
    PlayerKestrand *owner = nullptr;
};

class ResourceStat : public BaseResourceStat
{
    Q_OBJECT
    Q_PROPERTY(int value READ getValue NOTIFY valueChanged)
    Q_PROPERTY(double averageValue READ getAverageValueAsDouble NOTIFY averageValueChanged)
    Q_PROPERTY(int maximumValue READ getMaximumValue NOTIFY maximumValueChanged)
    Q_PROPERTY(QDateTime stableTime READ getStableTime NOTIFY timeChanged)
    Q_PROPERTY(int stableSeconds READ getStableSeconds NOTIFY timeChanged)
    Q_PROPERTY(QString stableTimeString READ getStableTimeString NOTIFY timeChanged)

public:
    explicit ResourceStat(PlayerKestrand *model = nullptr, QObject *parent = nullptr);

    int getValue() const;
    void setValue(int value);
    // Running mean of all samples since the last reset, in extended precision.
    long double getAverageValue() const;
    void setAverageValue(long double value);
    int getMaximumValue() const;
    void setMaximumValue(int value);
    // When the maximum last rose, or the series was last reset (UTC); invalid until then.
    QDateTime getStableTime() const;
    void setStableTime(QDateTime time);
    // Whole seconds the maximum has stood, up to now or to the current service's stop; 0 without a stable time.
    int getStableSeconds() const;
    // The stable seconds as "hh:mm:ss" (hours widen past 99); empty without a stable time.
    QString getStableTimeString() const;

    int getChartValueQuantity() const override;

    // Seconds as the time texts of the user interface show them: "hh:mm:ss",
    // hours at least two digits and as many as they need.
    static QString formatSeconds(qint64 seconds);

signals:
    void valueChanged();
    void averageValueChanged();
    void maximumValueChanged();
    void timeChanged();

private:
    double getAverageValueAsDouble() const { return double(averageValue); }

    int value = 0;
    long double averageValue = 0;
    int maximumValue = 0;
    QDateTime stableTime;
};

class IORateStat : public BaseResourceStat
{
    Q_OBJECT
    // The last cumulative total in KiB; 64-bit, because a process's counters
    // outgrow 32 bits on a box that runs for weeks.
    Q_PROPERTY(qint64 totalKilobytes READ getTotalKilobytes NOTIFY totalKilobytesChanged)

public:
    explicit IORateStat(PlayerKestrand *model = nullptr, QObject *parent = nullptr);

    qint64 getTotalKilobytes() const;
    void setTotalKilobytes(qint64 value);

    int getChartValueQuantity() const override;

signals:
    void totalKilobytesChanged();

private:
    qint64 totalKilobytes = 0;
};
