// Block triggers: their settings, parameters, overlay and time windows.

#include "playback/trigger.h"
#include "tests/playback/playbacktestutil.h"

#include <QJsonArray>

using namespace zv::psdata;

namespace {
// A trigger element with every required attribute, changed by `overrides`;
// `params` are its children.
QString triggerXml(const QMap<QString, QString> &overrides, const QString &params = QString())
{
    // The defaults make a valid trigger with no event. As the tests use it, an override can
    // replace a default, add an attribute the list lacks, such as overlayWidth, or drop one
    // through pbtest::absent().
    return pbtest::elementXml("Trigger",
                              {{"type", "None"},
                               {"finishedAction", "Continue"},
                               {"currentPlaylistHandling", "Immediate"},
                               {"playbackPosition", "Standard"},
                               {"overlayBackgroundPlaylistAction", "Continue"},
                               {"overlayBackgroundPlaylistTarget", "Playlist"}},
                              overrides, params);
}

// Type and value go into the text unescaped, so they must not hold quotes, ampersands or angle
// brackets. Passing both to one arg() call keeps a "%1" inside a value from being replaced again.
QString param(const QString &type, const QString &value)
{
    return QStringLiteral("<TriggerParam type=\"%1\" value=\"%2\"/>").arg(type, value);
}

// Goes through real XML text, so a test covers the parsing as well. A refused trigger still comes
// back as an object, which lets a test look at both isValid() and the fields that were filled.
Trigger read(const QMap<QString, QString> &overrides, const QString &params = QString())
{
    return Trigger::fromXml(pbtest::element(triggerXml(overrides, params)));
}
} // namespace

// A critical line is announced with QTest::ignoreMessage before the read that causes it. The text
// has to match exactly, and an announced line that never arrives fails the test, so each
// announcement is a check too.
class TestTrigger : public QObject
{
    Q_OBJECT
private slots:
    void noEvent()
    {
        // Restart action, overlay size and delay are all given on purpose: without an event the
        // accessors must answer with neutral values (0, an empty rectangle) instead of these
        // settings.
        const Trigger t = read({{"finishedAction", "RestartPlaylist"}, {"overlayWidth", "100"}, {"overlayHeight", "50"},
                                {"overlayNextSpotDelay", "5"}});
        QVERIFY(t.isValid());
        QCOMPARE(t.eventType, Trigger::NoEvent);
        QCOMPARE(t.finishedAction(), 0);
        QCOMPARE(t.overlayNextSpotDelay(), 0);
        QCOMPARE(t.overlayRectangle(), QRect());
        QVERIFY(!t.getValidTimeTrigger(QTime(12, 0)).isValid());
        QVERIFY(!t.isOverlayTargetScreen());

        // A parameter is an error here, because a trigger of type "None" takes none. One critical
        // line is expected and the trigger becomes invalid.
        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Unexpecting TriggerParam type");
        QVERIFY(!read({}, param("Time", "10:00:00")).isValid());
    }

    void timeEvent()
    {
        // The later time is given first, so the next comparison shows that the times end up sorted
        // and not in document order.
        const Trigger t = read({{"type", "TimeEvent"}}, param("Time", "14:00:00") + param("Time", "08:00:00"));
        QVERIFY(t.isValid());
        QCOMPARE(t.triggerTimes, (QList<QTime>{QTime(8, 0), QTime(14, 0)}));
        QCOMPARE(t.getValidTimeTrigger(QTime(14, 0)), QTime(14, 0));
        // The window is 30 seconds long and closed at both ends: for 14:00:00 it still matches at
        // 14:00:30.000 and no longer at 14:00:30.001. The answer is the trigger's own time, not
        // the time asked about.
        QCOMPARE(t.getValidTimeTrigger(QTime(14, 0, 29, 999)), QTime(14, 0));
        QCOMPARE(t.getValidTimeTrigger(QTime(14, 0, 30)), QTime(14, 0));
        QVERIFY(!t.getValidTimeTrigger(QTime(14, 0, 30, 1)).isValid());
        // One second before the earliest trigger, 08:00:00, no window is open yet.
        QVERIFY(!t.getValidTimeTrigger(QTime(7, 59, 59)).isValid());
        QCOMPARE(t.finishedAction(), 0); // "Continue"
        const QJsonArray params = t.toJson().value("TriggerParam").toArray();
        QCOMPARE(params.size(), 2);
        // The JSON follows the sorted order as well, so 08:00:00 comes first although it was the
        // second child.
        QCOMPARE(params.at(0).toObject().value("value").toString(), QString("08:00:00"));

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Unknown value for attribute value in TriggerParam");
        // A time needs its seconds: "14:00" is refused, while "14:00:00" above is accepted.
        QVERIFY(!read({{"type", "TimeEvent"}}, param("Time", "14:00")).isValid());
        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Missing TriggerParam elements");
        QVERIFY(!read({{"type", "TimeEvent"}}).isValid());
    }

    void windowAcrossMidnight()
    {
        // The window opened at 23:59:50 runs on to 00:00:20 of the next day. 00:00:19 is 29
        // seconds after the trigger and matches; 00:00:21 is 31 seconds after it and does not,
        // although it is the smaller clock value.
        const Trigger t = read({{"type", "TimeEvent"}}, param("Time", "23:59:50"));
        QCOMPARE(t.getValidTimeTrigger(QTime(23, 59, 59, 999)), QTime(23, 59, 50));
        QCOMPARE(t.getValidTimeTrigger(QTime(0, 0, 19)), QTime(23, 59, 50));
        QVERIFY(!t.getValidTimeTrigger(QTime(0, 0, 21)).isValid());
    }

    void singleParameterEvents_data()
    {
        // An empty message stands for a row that must pass without a critical line.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("idle") << "IdleEvent" << param("IdleSeconds", "30") << true << QString();
        // Each value would be fine alone; the second one makes the trigger invalid, so neither the
        // first nor the last wins. The expected text keeps the logged spelling, since it is
        // compared letter by letter.
        QTest::newRow("idle twice") << "IdleEvent" << param("IdleSeconds", "30") + param("IdleSeconds", "40") << false
                                    << "Trigger: Unexpected amound of values for attribute type in TriggerParam";
        QTest::newRow("idle not a number") << "IdleEvent" << param("IdleSeconds", "soon") << false
                                           << "Trigger: Unknown value for attribute value in TriggerParam";
        QTest::newRow("start") << "StartEvent" << param("Start", "go") << true << QString();
        // StartLoop belongs to StartStopEvent, as the row after next shows. For StartEvent it is
        // an unknown parameter type, even with a good value.
        QTest::newRow("start with loop param") << "StartEvent" << param("StartLoop", "go") << false
                                               << "Trigger: Unknown value for attribute type in TriggerParam";
        QTest::newRow("start stop") << "StartStopEvent" << param("StartLoop", "loop") << true << QString();
        QTest::newRow("start stop empty") << "StartStopEvent" << param("StartLoop", "") << false
                                          << "Trigger: Unknown value for attribute value in TriggerParam";
    }
    void singleParameterEvents()
    {
        QFETCH(QString, type);
        QFETCH(QString, params);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        // Announced only when a line is expected: an announcement that stays unmet would fail the
        // valid rows.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        const Trigger t = read({{"type", type}}, params);
        QCOMPARE(t.isValid(), valid);
    }

    void idleValueStoredEvenWhenBad()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Unknown value for attribute value in TriggerParam");
        // The trigger is refused, yet the field can still be read and is 0 for text that is not a
        // number.
        QCOMPARE(read({{"type", "IdleEvent"}}, param("IdleSeconds", "soon")).idleSeconds, 0);
        const Trigger t = read({{"type", "IdleEvent"}}, param("IdleSeconds", "30"));
        QCOMPARE(t.idleSeconds, 30);
        const QJsonArray params = t.toJson().value("TriggerParam").toArray();
        QCOMPARE(params.at(0).toObject().value("type").toString(), QString("IdleSeconds"));
        // toInt() gives 0 for a JSON string, so 30 also proves that the seconds are written as a
        // JSON number.
        QCOMPARE(params.at(0).toObject().value("value").toInt(), 30);
    }

    void overlay()
    {
        Trigger t = read({{"type", "StartEvent"}, {"playbackPosition", "AsOverlay"},
                          {"overlayBackgroundPlaylistTarget", "Screen"}, {"overlayPosX", "10"}, {"overlayPosY", "20"},
                          {"overlayWidth", "300"}, {"overlayHeight", "200"}},
                         param("Start", "x"));
        QVERIFY(t.isValid());
        QCOMPARE(t.overlayRectangle(), QRect(10, 20, 300, 200));
        QVERIFY(t.isOverlayTargetScreen());
        // The accessor gives the position as a number, 1 for "AsOverlay", whereas toJson() writes
        // the text, as checked below for "Standard".
        QCOMPARE(t.playbackPosition(), 1);

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Missing attribute: overlayWidth");
        // Position and height are present, so the width alone decides: an overlay with an
        // incomplete rectangle is not valid.
        t = read({{"type", "StartEvent"}, {"playbackPosition", "AsOverlay"}, {"overlayPosX", "10"},
                  {"overlayPosY", "20"}, {"overlayHeight", "200"}},
                 param("Start", "x"));
        QVERIFY(!t.isValid());

        // A standard trigger needs no overlay size; its JSON carries -1 for each.
        t = read({{"type", "StartEvent"}}, param("Start", "x"));
        QVERIFY(t.isValid());
        const QJsonObject json = t.toJson();
        // An absent key would read as 0 through toInt(), so -1 shows that each key is really
        // written.
        for (const char *key : {"overlayWidth", "overlayHeight", "overlayPosX", "overlayPosY"})
            QCOMPARE(json.value(key).toInt(), -1);
        QVERIFY(!t.isOverlayTargetScreen());
        QCOMPARE(json.value("type").toString(), QString("StartEvent"));
        QCOMPARE(json.value("playbackPosition").toString(), QString("Standard"));

        // Values at the int limits are read without overflowing the rectangle.
        t = read({{"type", "StartEvent"}, {"playbackPosition", "AsOverlay"}, {"overlayPosX", "2147483647"},
                  {"overlayPosY", "-2147483648"}, {"overlayWidth", "2147483647"}, {"overlayHeight", "-2147483648"}},
                 param("Start", "x"));
        QVERIFY(t.isValid());
        // A QRect keeps its right edge as left + width - 1, and 2147483647 + 2147483647 - 1 does
        // not fit an int. Only the signs are checked, which leaves open which limited values the
        // rectangle holds.
        QVERIFY(t.overlayRectangle().left() > 0);
        QVERIFY(t.overlayRectangle().width() > 0);
        QVERIFY(t.overlayRectangle().height() < 0);
        QVERIFY(t.toJson().value("overlayWidth").toInt() > 0);
    }

    void unknownSettingTexts()
    {
        // Outside the list, not an overlay: kept valid with -1, and only an info line.
        Trigger t = read({{"type", "StartEvent"}, {"overlayBackgroundPlaylistAction", "Jump"}}, param("Start", "x"));
        QVERIFY(t.isValid());
        QCOMPARE(t.overlayBackgroundPlaylistAction(), -1);
        // The number -1 has no text to go with it, so the key is left out of the JSON.
        QVERIFY(!t.toJson().contains("overlayBackgroundPlaylistAction"));

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Missing attribute: overlayBackgroundPlaylistAction");
        // A missing attribute is treated more strictly than one with an unknown text: the same
        // setting, when absent, makes the trigger invalid even though it is no overlay.
        t = read({{"type", "StartEvent"}, {"overlayBackgroundPlaylistAction", pbtest::absent()}}, param("Start", "x"));
        QVERIFY(!t.isValid());

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Unknown value for attribute finishedAction");
        // Texts are case-sensitive, so "continue" is not "Continue". For finishedAction this logs
        // a critical line but leaves the trigger valid, with -1 as its action.
        t = read({{"type", "StartEvent"}, {"finishedAction", "continue"}}, param("Start", "x"));
        QVERIFY(t.isValid());
        QCOMPARE(t.finishedAction(), -1);

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: Unknown value for attribute type");
        // An unknown event type, again only a matter of case, does invalidate the trigger. It
        // falls back to NoEvent and its JSON is empty.
        t = read({{"type", "timeEvent"}});
        QVERIFY(!t.isValid());
        QCOMPARE(t.eventType, Trigger::NoEvent);
        QVERIFY(t.toJson().isEmpty());

        QTest::ignoreMessage(QtCriticalMsg, "Trigger: XML element is null");
        QVERIFY(Trigger::fromXml(QDomElement()).isNull());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
ZV_TEST_MAIN(TestTrigger)
#include "tst_trigger.moc"
