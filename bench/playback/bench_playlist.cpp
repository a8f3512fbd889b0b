// How much reading a playlist into the model costs over parsing its XML:
// a file of 100 blocks with 100 spots each, read three ways.
//   bareDomParse     QDomDocument::setContent of the file
//   modelRead        the same parse plus Playlist::fromXml (every element read and checked)
//   processFile      Playlist::processPlaylistFile (adds the media check of every spot)

#include "playback/playlist.h"

#include <QDomDocument>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

using zv::psdata::Playlist;

// The three benchmarks read the same file, written once in initTestCase, and each does more than
// the one before. The difference between two results is the cost of the added step.
class BenchPlaylist : public QObject
{
    Q_OBJECT
private slots:
    // Besides making the files, it reads the playlist once and checks the result, so the
    // benchmarks cannot quietly measure a playlist that was rejected or only partly read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZV_DATA_ROOT", m_dir.path().toUtf8());
        // The media check names every missing file; the log is not what is measured.
        QLoggingCategory::setFilterRules(QStringLiteral("playback.*=false"));
        // A box keeps a thumbnail for many of its media files.
        const QString thumbnails = m_dir.path() + QStringLiteral("/media/thumbnails/");
        // Opening a file for writing does not create its folder, so the folder must come first.
        QDir().mkpath(thumbnails);
        // Every fifth spot id gets a thumbnail, 0, 5 and so on up to 9995, which makes 2000 empty
        // files. The range must match the ids that largePlaylist gives out.
        for (int id = 0; id < 10000; id += 5) {
            QFile thumbnail(thumbnails + QString::number(id) + QStringLiteral(".png"));
            thumbnail.open(QIODevice::WriteOnly);
        }
        // As on a box, the folder has not just been changed.
        QThread::msleep(2100);
        m_path = m_dir.path() + QStringLiteral("/large.xml");
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(largePlaylist());
        // Closing flushes the buffered text; without it the read below could find an incomplete
        // file.
        file.close();
        const Playlist check = Playlist::processPlaylistFile(m_path);
        QVERIFY(check.isValid());
        int spots = 0;
        // The id is that of the PS element in largePlaylist.
        const zv::psdata::ProgramSchema schema = check.getProgramSchemaById(1);
        for (const auto &block : schema.blocks())
            spots += block.spotCount();
        QCOMPARE(spots, 10000);
        // The spot at index 5 of block 0 has id 0 * 100 + 5 = 5, one of those with a thumbnail.
        // This shows that the thumbnail lookup takes part in what is measured.
        QCOMPARE(schema.blocks().at(0).blockInstances.at(0).spots.at(5).thumbnail, QStringLiteral("5.png"));
        qInfo("playlist file: %lld bytes", QFileInfo(m_path).size());
    }

    // The baseline for the other two. The file is opened inside the loop, so each round reads it
    // from the start and pays for the opening, as the other two do.
    void bareDomParse()
    {
        QBENCHMARK {
            QFile file(m_path);
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            QDomDocument doc;
            doc.setContent(&file);
        }
    }

    // Opens and parses just as bareDomParse does, so what it takes beyond that is the cost of
    // Playlist::fromXml.
    void modelRead()
    {
        QBENCHMARK {
            QFile file(m_path);
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            QDomDocument doc;
            doc.setContent(&file);
            const Playlist playlist = Playlist::fromXml(doc.documentElement());
            Q_UNUSED(playlist);
        }
    }

    // Only thumbnails are made, not the media files themselves, so the media check meets a missing
    // file for each of the 10000 spots.
    void processFile()
    {
        QBENCHMARK {
            const Playlist playlist = Playlist::processPlaylistFile(m_path);
            Q_UNUSED(playlist);
        }
    }

private:
    static QByteArray largePlaylist()
    {
        QByteArray xml;
        xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Playlist screenGroupID=\"1\" screenGroupName=\"Bench\" version=\"01.01.2026 00:00:00\">\n"
               "  <ScreenDefinition>\n"
               "    <SplitScreen nr=\"1\" name=\"Main\" psID=\"1\" widthRatio=\"1920\" heightRatio=\"1080\" "
               "splitType=\"Default\" splitting=\"None\"/>\n"
               "  </ScreenDefinition>\n"
               "  <PS id=\"1\" name=\"Main\" numberofpriorities=\"3\">\n";
        for (int b = 0; b < 100; ++b) {
            // The first arg() replaces every %1, so id, sequenceNo and name share the block
            // number. The priority runs from 0 to 2, in step with numberofpriorities="3": block 7
            // gets priority 1.
            xml += QStringLiteral("    <Block id=\"%1\" priority=\"%2\" sequenceNo=\"%1\" name=\"Block %1\" "
                                  "isRandom=\"false\" backColor=\"1E90FF\" opacity=\"80\">\n")
                       .arg(b)
                       .arg(b % 3)
                       .toUtf8();
            xml += "      <Trigger type=\"None\" finishedAction=\"Continue\" currentPlaylistHandling=\"Immediate\" "
                   "playbackPosition=\"Standard\" overlayBackgroundPlaylistAction=\"Continue\" "
                   "overlayBackgroundPlaylistTarget=\"Playlist\"/>\n"
                   "      <Transition type=\"Seamless\" code=\"Crossfade\"/>\n"
                   "      <BI id=\"1\" validFromDate=\"01.01.2026\" validFromTime=\"00:00\" validToDate=\"31.12.2099\" "
                   "validToTime=\"23:59\">\n";
            for (int s = 0; s < 100; ++s) {
                // Unique over the whole playlist, from 0 to 9999: block 12, spot 34 has id 1234.
                const int id = b * 100 + s;
                // The %20 in data1 is an encoded space, but arg() would also take it as place
                // marker 20. It survives because each arg() fills the lowest marker left, and the
                // two calls use up %1 and %2. A third arg() would overwrite it. For id 1234 the
                // text becomes displayname=Spot%201234.
                xml += QStringLiteral("        <SI spotID=\"%1\" spotInstanceID=\"%1\" validWeekdays=\"255\" "
                                      "validFromTime=\"06:00:00\" validToTime=\"22:00:00\" validLoops=\"63\" "
                                      "sequenceNo=\"%2\" param=\"\" duration=\"10\" typNr=\"1\" mute=\"true\" "
                                      "spotName=\"Spot %1\" data1=\"displayname=Spot%20%1\" spotTypeData1=\"\" "
                                      "isPreloadable=\"0\">_%1_v.1_clip.mp4<LiveTags><LiveTag key=\"mode\" "
                                      "playsIfNoTagIsSet=\"true\"><Value>day</Value></LiveTag></LiveTags></SI>\n")
                           .arg(id)
                           .arg(s)
                           .toUtf8();
            }
            xml += "      </BI>\n    </Block>\n";
        }
        xml += "  </PS>\n</Playlist>\n";
        return xml;
    }

    // Serves as the data root too, so thumbnails and playlist vanish together with the test
    // object.
    QTemporaryDir m_dir;
    // Empty until initTestCase has written the playlist.
    QString m_path;
};

QTEST_GUILESS_MAIN(BenchPlaylist)
#include "bench_playlist.moc"
