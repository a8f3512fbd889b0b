// What the configuration costs on the paths a tool takes often: reading a key
// on every refresh, a save in which nothing changed, and storing a
// notification. Runs on a temporary data root of its own.

#include "config/config.h"
#include "config/obxwriter.h"

#include "core/pathbuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QtTest>

class BenchConfig : public QObject
{
    Q_OBJECT
private slots:
    // The data root has to be set and the database directory made before the first
    // Config::Instance(), or the configuration would not start out in the temporary folder.
    void initTestCase()
    {
        QVERIFY(mRoot.isValid());
        qputenv("ZV_DATA_ROOT", mRoot.path().toUtf8());
        QVERIFY(QDir().mkpath(QString::fromStdString(PathBuilder::getDatabaseDirectory())));
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        QVERIFY(Config::Instance()->isWritable());
    }

    // Summing the results keeps the reads in use, and the check afterwards shows that the stored
    // value really came back.
    void getIntOfOwnKey()
    {
        Config *config = Config::Instance();
        config->set(QStringLiteral("DAYS"), 3);
        int sum = 0;
        QBENCHMARK {
            sum += config->getInt(QStringLiteral("DAYS"));
        }
        QVERIFY(sum > 0);
    }

    // initTestCase has already called Instance() on this thread, so the loop measures the repeated
    // call and not the first one.
    void instanceOnAConnectedThread()
    {
        QBENCHMARK {
            Config::Instance();
        }
    }

    // The key is saved and read once before the loop, which leaves the first lookup out of the
    // measurement.
    void cachedKeyOfAnotherModule()
    {
        Config *config = Config::Instance();
        config->set(QStringLiteral("Player"), QStringLiteral("FLAG"), QStringLiteral("true"));
        QVERIFY(config->saveDb());
        QVERIFY(config->getBool(QStringLiteral("Player"), QStringLiteral("FLAG")));
        QBENCHMARK {
            config->getBool(QStringLiteral("Player"), QStringLiteral("FLAG"));
        }
    }

    // The first save writes out whatever earlier functions left unsaved, such as DAYS, so the
    // saves in the loop find nothing changed.
    void saveWithoutChanges()
    {
        Config *config = Config::Instance();
        QVERIFY(config->saveDb());
        QBENCHMARK {
            config->saveDb();
        }
    }

    void writeNotification()
    {
        ObxWriter *writer = ObxWriter::Instance();
        ObxMessage message = ObxMessage::Wardmoor_Player_HB_Timeout;
        QBENCHMARK {
            writer->writeObxMessage(message);
        }
    }

private:
    // Made with the test object, so it exists before initTestCase, and its folder is removed when
    // the object is destroyed.
    QTemporaryDir mRoot;
};

QTEST_GUILESS_MAIN(BenchConfig)
#include "bench_config.moc"
