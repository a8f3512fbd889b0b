// The statistics series on their own: the chart maximum index with its window
// rules, the bound on the stored values (which must not change what the index
// points at), and the time texts.
#include "app/resourcestat.h"
#include "tests/support/testsupport.h"

#include <QRandomGenerator>

namespace {

// A series with a window the test sets, so no model is needed.
class WindowStat : public BaseResourceStat
{
public:
    int window = 0;
    int getChartValueQuantity() const override { return window; }
};

// The index rule over a list that is never trimmed, written out plainly.
int referenceIndex(const QList<int> &values, int i, int q)
{
    const int n = values.size();
    const int v = values.last();
    if (i == -1 || values.at(i) < v)
        return n - 1;
    if (q < n && i < n - q) {
        i = -1;
        for (int pos = n - q; pos < n; ++pos) {
            if (i == -1 || values.at(pos) > values.at(i))
                i = pos;
        }
    }
    return i;
}

} // namespace

class TestResourceStat : public QObject
{
    Q_OBJECT

private slots:
    void chartMaximumIndex_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("expected");

        QTest::newRow("first value") << 10 << QList<int>{5} << 0;
        QTest::newRow("equal value keeps the index") << 10 << QList<int>{5, 5} << 0;
        QTest::newRow("greater value moves it") << 10 << QList<int>{5, 6} << 1;
        QTest::newRow("smaller value keeps it") << 10 << QList<int>{5, 1, 2} << 0;
        QTest::newRow("fewer values than the window never rescan") << 5 << QList<int>{9, 1, 1, 1, 1} << 0;
        QTest::newRow("maximum leaves the window: rescan") << 3 << QList<int>{9, 1, 4, 2, 3} << 2;
        QTest::newRow("rescan: oldest of equal largest wins") << 3 << QList<int>{9, 4, 1, 4, 0} << 3;
        QTest::newRow("window 0: a smaller value leaves -1") << 0 << QList<int>{5, 3} << -1;
        QTest::newRow("window 0: the next value takes the newest place") << 0 << QList<int>{5, 3, 1} << 2;
    }

    void chartMaximumIndex()
    {
        QFETCH(int, window);
        QFETCH(QList<int>, values);
        QFETCH(int, expected);
        WindowStat stat;
        stat.window = window;
        for (int v : values) {
            stat.addStoredValue(v);
            stat.updateForNewStoredValue();
        }
        // Counted from the start of the run: the series may have dropped its oldest values.
        const int index = stat.getChartMaximumIndex();
        QCOMPARE(index == -1 ? -1 : int(stat.getDroppedValueCount()) + index, expected);
        QCOMPARE(stat.getStoredValues(), values.mid(int(stat.getDroppedValueCount())));
    }

    void rescanEmitsForEveryAssignment()
    {
        WindowStat stat;
        stat.window = 2;
        for (int v : {9, 1}) {
            stat.addStoredValue(v);
            stat.updateForNewStoredValue();
        }
        QSignalSpy spy(&stat, &BaseResourceStat::chartMaximumIndexChanged);
        stat.addStoredValue(2); // 9 leaves the window [1, 2]: -1, then 1, then 2
        stat.updateForNewStoredValue();
        QCOMPARE(stat.getChartMaximumIndex(), 2);
        QCOMPARE(spy.count(), 3);
    }

    // However long a series runs, it keeps what its widest window needs and
    // its index points at the sample the untrimmed rule would choose.
    void boundedSeriesKeepsTheSameSample_data()
    {
        QTest::addColumn<QList<int>>("windows"); // the window changes every 500 values
        QTest::newRow("fixed window") << QList<int>{100};
        QTest::newRow("window 0 then set") << QList<int>{0, 0, 50};
        QTest::newRow("shrinking and growing") << QList<int>{200, 20, 5, 300, 1};
        QTest::newRow("window 1") << QList<int>{1};
    }

    void boundedSeriesKeepsTheSameSample()
    {
        QFETCH(QList<int>, windows);
        WindowStat stat;
        QList<int> all;
        int reference = -1;
        int widest = 0;
        QRandomGenerator random(42);
        for (int step = 0; step < 5000; ++step) {
            stat.window = windows.at(qMin(step / 500, windows.size() - 1));
            widest = qMax(widest, stat.window);
            // Runs of equal values and slow drifts, so ties and rescans happen.
            const int v = int(random.bounded(8)) + (step / 700) * 3;
            all.append(v);
            stat.addStoredValue(v);
            stat.updateForNewStoredValue();
            reference = referenceIndex(all, reference, stat.window);

            QVERIFY(stat.getStoredValueCount() <= qMax(widest, 1) + 1);
            QCOMPARE(stat.getSampleCount(), qint64(all.size()));
            const int index = stat.getChartMaximumIndex();
            if (reference == -1) {
                QCOMPARE(index, -1);
            } else {
                // Same sample: the same place counted from the start of the run.
                QVERIFY2(index >= 0, qPrintable(QStringLiteral("step %1").arg(step)));
                QCOMPARE(stat.getDroppedValueCount() + index, qint64(reference));
            }
        }
        // The newest values are the run's newest values.
        const QList<int> kept = stat.getStoredValues();
        QCOMPARE(kept, all.mid(all.size() - kept.size()));
    }

    void addToStoredValue()
    {
        WindowStat stat;
        stat.window = 10;
        stat.addStoredValue(5);
        QSignalSpy spy(&stat, &BaseResourceStat::storedValuesChanged);
        stat.addToStoredValue(0, 7);
        QCOMPARE(stat.getStoredValues(), QList<int>{12});
        QCOMPARE(spy.count(), 1);
        stat.addToStoredValue(3, 1); // outside: ignored
        QCOMPARE(stat.getStoredValues(), QList<int>{12});
        stat.clearStoredValues();
        QCOMPARE(stat.getSampleCount(), qint64(0));
        QCOMPARE(stat.getStoredValues(), QList<int>{});
    }

    void formatSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("1:02:03") << qint64(3723) << "01:02:03";
        QTest::newRow("59:59") << qint64(3599) << "00:59:59";
        QTest::newRow("9 hours") << qint64(9 * 3600) << "09:00:00";
        QTest::newRow("10 hours") << qint64(10 * 3600) << "10:00:00";
        QTest::newRow("100 hours") << qint64(100 * 3600) << "100:00:00";
        QTest::newRow("clock set back") << qint64(-5) << "00:00:00";
    }

    void formatSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ResourceStat::formatSeconds(seconds), text);
    }

    void settersEmitEvenWithoutChange()
    {
        // Without a stable time no model is asked anything.
        ResourceStat stat;
        QSignalSpy value(&stat, &ResourceStat::valueChanged);
        QSignalSpy time(&stat, &ResourceStat::timeChanged);
        stat.setValue(0);
        stat.setValue(0);
        stat.setStableTime(QDateTime());
        QCOMPARE(value.count(), 2);
        QCOMPARE(time.count(), 1);
        QCOMPARE(stat.getStableTimeString(), QString());
        QCOMPARE(stat.getStableSeconds(), 0);
        IORateStat rate;
        rate.setTotalKilobytes(Q_INT64_C(5000000000)); // beyond 32 bits
        QCOMPARE(rate.getTotalKilobytes(), Q_INT64_C(5000000000));
    }
};

ZV_TEST_MAIN(TestResourceStat)
#include "tst_resourcestat.moc"
