// Whole playlist files: reading, checking and asking for an available spot.

#include "core/logger.h"
#include "playback/playlist.h"
#include "tests/playback/playbacktestutil.h"

using namespace zv::psdata;

namespace {
// "%1" is the id of the program schema that the only split screen shows. With -1 it refers to
// none, which lets a test build a valid playlist without any PS element.
const QString kScreen = "<ScreenDefinition><SplitScreen nr=\"1\" psID=\"%1\" widthRatio=\"16\" heightRatio=\"9\" "
                        "splitType=\"Default\" splitting=\"None\"/></ScreenDefinition>";
// "%1" is the block id and "%2" the spot elements inside its single block instance. The trigger
// and transition are fixed, as the tests here vary only ids, spots and validity.
const QString kBlock = "<Block id=\"%1\" priority=\"1\" sequenceNo=\"1\" name=\"b\" isRandom=\"0\" backColor=\"000000\">"
                       "<Trigger type=\"None\" finishedAction=\"Continue\" currentPlaylistHandling=\"Immediate\" "
                       "playbackPosition=\"Standard\" overlayBackgroundPlaylistAction=\"Continue\" "
                       "overlayBackgroundPlaylistTarget=\"Playlist\"/><Transition type=\"Seamless\"/>"
                       "<BI id=\"1\">%2</BI></Block>";

// Wraps blocks in a program schema element. An empty blocks string is allowed and gives a schema
// without content.
QString ps(int id, const QString &name, const QString &blocks)
{
    // Name and blocks go in through one two-argument arg() call, which replaces both in a single
    // pass. With two separate calls, a "%3" inside the name would be taken for a place marker.
    return QStringLiteral("<PS id=\"%1\" name=\"%2\">%3</PS>").arg(id).arg(name, blocks);
}

// The default attributes are a complete, valid set. Passing another string replaces all of them,
// so a test can leave out or spoil a single attribute, and an empty string removes them both.
QString playlistXml(const QString &body, const QString &attrs = "screenGroupName=\"G\" version=\"01.01.2026 10:00:00\"")
{
    return "<Playlist " + attrs + ">" + body + "</Playlist>";
}

// Writes a playlist into the playlist folder of the current data root and returns its full path,
// which the expected log messages contain. A name with a slash puts the file into a subfolder.
QString writePlaylist(const QString &name, const QString &xml)
{
    const QString path = pbtest::playlistDir() + name;
    // QVERIFY cannot be used in a function that returns a value, so a failed write ends the whole
    // test program instead.
    if (!pbtest::touch(path, xml.toUtf8()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Sets the global log level for one scope. The destructor puts the old level back even when a
// failing QVERIFY leaves the test early, so later tests do not run with a changed level.
struct LogLevel
{
    // The old level is saved in the initializer list, before the body overwrites it.
    explicit LogLevel(int level) : saved(Logger::instance.logLevel) { Logger::instance.logLevel = level; }
    ~LogLevel() { Logger::instance.logLevel = saved; }
    int saved;
};
} // namespace

// Playlists come in two ways here: as files through processPlaylistFile(), which adds file errors
// and a warning when no spot has its data, and as parsed elements through fromXml(), which covers
// structure alone. A null playlist means that nothing could be read; one that is not null may
// still be invalid. Log lines registered with ignoreMessage must appear, or the test fails.
class TestPlaylist : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The data root must be set before a test asks for the playlist or media folder, so it is
        // done here and not in the tests.
        qputenv("ZV_DATA_ROOT", zvtest::TestEnvironment::instance().makeDir(QTest::currentTestFunction()).toUtf8());
    }

    // Loads one realistic playlist and checks a sample from each level, from the playlist's own
    // attributes over screen, schema and block down to a single spot.
    void wholeFile()
    {
        const QString path = pbtest::playlistDir() + "lobby.xml";
        // The playlist is copied into the data root, so that it lies in the playlist folder like
        // one on a real box.
        QVERIFY(pbtest::touch(path, zvtest::readFile(zvtest::TestEnvironment::sourceDir() + "/tests/playback/data/playlist.xml")));
        // The weather zip spot has its content and index; nothing else is on the box.
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "weather"));
        QVERIFY(pbtest::touch(pbtest::zipSpotDir() + "weather/index.html"));

        const Playlist playlist = Playlist::processPlaylistFile(path);
        QVERIFY(playlist.isValid());
        QCOMPARE(playlist.screenGroupID, 12);
        QCOMPARE(playlist.screenGroupName, QString("Lobby"));
        QCOMPARE(playlist.version, QDateTime(QDate(2026, 5, 14), QTime(9, 30)));
        QCOMPARE(playlist.programSchemas.keys(), (QList<int>{1, 2}));
        QVERIFY(playlist.programSchemasArePresent());

        const ScreenDefinition &screen = playlist.screenDefinition;
        QCOMPARE(screen.visibleRectangles.size(), 2);
        QCOMPARE(screen.hiddenRectangles.size(), 1);
        // The second rectangle takes the right third at full height: on a width of 1920 it starts
        // at 1280 and is 640 wide.
        QCOMPARE(screen.visibleRectangles.at(1).getRelativeRect(QRect(0, 0, 1920, 1080)), QRect(1280, 0, 640, 1080));
        // The target is higher than the layout needs. The layout keeps 1920x1080, and the spare
        // 1200 - 1080 = 120 pixels are split evenly, which gives the offset of 60 from the top.
        QCOMPARE(screen.getRelativeRect(QRect(0, 0, 1920, 1200)), QRect(0, 60, 1920, 1080));

        const ProgramSchema welcome = playlist.getProgramSchemaById(1);
        QCOMPARE(welcome.blocks().size(), 2);
        QCOMPARE(welcome.getHighestPriority(), 2);
        const Block news = welcome.getBlockById(11);
        QCOMPARE(news.trigger.triggerTimes, (QList<QTime>{QTime(9, 0), QTime(12, 0)}));
        QCOMPARE(news.eventWeightedPriority(), 2.5);
        QCOMPARE(news.backColor, QColor(0x1e, 0x90, 0xff));
        QVERIFY(news.transition.incoming == transitions::STANDARD.incoming);

        const Block loop = welcome.getBlockById(10);
        QCOMPARE(loop.spotCount(), 2);
        // Takes no time argument and picks the instance that is valid at the moment of the run, so
        // the dates in the playlist file must stay wide enough for this test.
        const BlockInstance now = loop.validBlockInstance();
        QCOMPARE(now.id, 100);
        const SpotInstance video = now.spotBySpotInstanceId(5001);
        QCOMPARE(video.thumbnailId, 1001);
        QCOMPARE(video.displayName(), QString("Welcome"));
        QCOMPARE(video.defaultSpotContentType, SpotInstance::Video);
        QCOMPARE(video.effectiveValidTo, QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999)));
        QVERIFY(video.isValidWithLiveTags({}));
        QVERIFY(!video.doesPlaySound());
        // The spot carries the ids of the schema, block and block instance that hold it. They must
        // equal the ids by which it was looked up above: 1, 10 and 100.
        QCOMPARE(video.programSchemaId, 1);
        QCOMPARE(video.blockId, 10);
        QCOMPARE(video.blockInstanceId, 100);

        // The weather spot is what makes this true, since it has both its content and its index
        // file. One spot with its data is enough.
        QVERIFY(Playlist::hasAvailableSpot(playlist));
        // An unknown id yields a null schema, so callers have to check isNull() or isValid()
        // before using the result.
        QVERIFY(playlist.getProgramSchemaById(7).isNull());
        QVERIFY(!playlist.getProgramSchemaById(7).isValid());
    }

    // Checks that the search for an available spot covers all spots of all schemas, by moving the
    // one present file from the last spot to the first.
    void everySpotIsChecked()
    {
        // Only the last spot of the last program schema has its media.
        const QString first = pbtest::spotXml({{"spotName", "first"}}, "first.png");
        const QString second = pbtest::spotXml({{"spotName", "second"}}, "second.png");
        const QString last = pbtest::spotXml({{"spotName", "last"}}, "last.png");
        const Playlist playlist = Playlist::fromXml(pbtest::element(playlistXml(
            kScreen.arg(1) + ps(1, "one", kBlock.arg(1).arg(first + second)) + ps(2, "two", kBlock.arg(2).arg(last)))));
        QVERIFY(playlist.isValid());
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "last.png"));
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'first': Content file 'first.png'");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'second': Content file 'second.png'");
        // The two misses in schema 1 do not end the search: it goes on to schema 2 and finds
        // last.png.
        QVERIFY(Playlist::hasAvailableSpot(playlist));
        QVERIFY(QFile::remove(pbtest::mediaDir() + "last.png"));
        QVERIFY(!Playlist::hasAvailableSpot(playlist));
        // A first success does not end the walk: the later spots are still checked.
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "first.png"));
        QTest::ignoreMessage(QtDebugMsg, "Available: Spot 'first': Content file 'first.png'");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'second': Content file 'second.png'");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'last': Content file 'last.png'");
        // last.png was removed above, so both later spots have to be reported as missing. These
        // two lines can appear only if the walk goes on after the first spot was found.
        QVERIFY(Playlist::hasAvailableSpot(playlist));
    }

    // The availability check looks inside a spot's own data files: a spot
    // whose composer file or QVK control file names a missing file is not
    // available, although its own files are all there.
    void availabilityLooksInsideSpotFiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("named"); // below the data root, what the data file names
        // The file name has blanks around it in the composer file, while the path to create has
        // none: the name is trimmed before it is looked up.
        QTest::newRow("composer") << 4 << "sourcefile=comp.xml" << "comp.xml"
                                  << QByteArray("<c><layer><i file=\" clip.png \"/></layer></c>")
                                  << "media//media/clip.png";
        QTest::newRow("wizard") << 19 << "spotDataPath=w.json" << "w.json"
                                << QByteArray("{\"Content\":{\"MediaList\":[{\"FileName\":\"photo.jpg\"}]}}")
                                << "media//media/photo.jpg";
        // A font entry is given by name only and stands for style.css in the ZipMedia folder of
        // that name.
        QTest::newRow("html composer") << 18 << "site=s.html&spotDataPath=h.json" << "h.json"
                                       << QByteArray("{\"Content\":{\"FontList\":[{\"FileName\":\"Roboto\"}]}}")
                                       << "media//media//ZipMedia/Roboto/style.css";
    }
    void availabilityLooksInsideSpotFiles()
    {
        QFETCH(int, type);
        QFETCH(QString, param);
        QFETCH(QString, dataFile);
        QFETCH(QByteArray, data);
        QFETCH(QString, named);
        const QString spot = pbtest::spotXml({{"typNr", QString::number(type)}, {"param", param}, {"spotName", "deep"}},
                                             "content.bin");
        const Playlist playlist =
            Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(1) + ps(1, "one", kBlock.arg(1).arg(spot)))));
        QVERIFY(playlist.isValid());
        // All three files are written for every row, although only the html composer row refers to
        // s.html. The data file gets the row's content and the others a placeholder, so that
        // nothing but the file named inside is missing.
        for (const QString &file : {QString("content.bin"), QString("s.html"), dataFile})
            QVERIFY(pbtest::touch(pbtest::mediaDir() + file, file == dataFile ? data : QByteArray("x")));
        // value(0) gives a default object instead of failing when a list is empty, so a spot that
        // was not read shows up in the checks below and not as a crash.
        const SpotInstance read = playlist.getProgramSchemaById(1).getBlockById(1).blockInstances.value(0).spots.value(0);
        // The spot's own check passes because it does not look inside the data file. The
        // playlist's check below fails on the same files, so the difference comes from the deep
        // check alone.
        QVERIFY(read.isDataAvailable());
        QTest::ignoreMessage(QtInfoMsg, "1 file(s) for spot deep are missing");
        QVERIFY(!Playlist::hasAvailableSpot(playlist));
        QVERIFY(pbtest::touch(pbtest::dataRoot() + "/" + named));
        // Creating the one named file is all that changes, so it must turn the result around.
        QVERIFY(Playlist::hasAvailableSpot(playlist));
    }

    // Goes through the ways a file can fail before there is a usable playlist: not there, not
    // parseable, wrong root element, and not possible to open. Each gives a null playlist and its
    // own message.
    void fileFaults()
    {
        const QString missing = pbtest::playlistDir() + "none.xml";
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("Playlist file '" + missing + "' does not exist."));
        QVERIFY(Playlist::processPlaylistFile(missing).isNull());

        const QString empty = writePlaylist("empty.xml", QString());
        // The path is escaped because it contains dots and possibly other characters with a
        // meaning in a pattern. The two numbers at the end are the position of the error; their
        // values are left open.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Error in playlist file: .+ '" + QRegularExpression::escape(empty)
                                                               + "' \\(\\d+:\\d+\\)$"));
        QVERIFY(Playlist::processPlaylistFile(empty).isNull());

        const QString lower = writePlaylist("lower.xml", "<playlist screenGroupName=\"G\"/>");
        QTest::ignoreMessage(QtCriticalMsg, "Unexpected name of root node - should be 'Playlist'");
        // The search for an available spot also runs on the null playlist, so a wrong root element
        // gives this warning besides the critical line. The root name is compared with regard to
        // case.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Playlist file '" + lower + "' has no spot whose data is present."));
        const Playlist p = Playlist::processPlaylistFile(lower);
        QVERIFY(p.isNull());
        QVERIFY(!p.isValid());

        // Writing "inner" below "dir.xml" turns "dir.xml" into a folder. It exists, so the first
        // check passes, but it cannot be opened as a file, which leads to the other message.
        const QString unreadable = writePlaylist("dir.xml/inner", "x");
        Q_UNUSED(unreadable);
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Playlist file '" + pbtest::playlistDir() + "dir.xml' cannot be opened."));
        QVERIFY(Playlist::processPlaylistFile(pbtest::playlistDir() + "dir.xml").isNull());
    }

    // The version is optional: whether it is absent or in the wrong format, the playlist stays
    // valid. A wrong format is always worth a warning here, while an absent attribute is reported
    // as information.
    void versions()
    {
        QTest::ignoreMessage(QtWarningMsg, "Playlist: Unexpected format for version attribute");
        Playlist p = Playlist::fromXml(pbtest::element(
            playlistXml(kScreen.arg(-1), "screenGroupName=\"G\" version=\"2026-01-01T10:00:00\"")));
        QVERIFY(p.isValid());
        // The ISO form is not accepted, only the form "01.01.2026 10:00:00". The version is left
        // invalid, so code that compares versions has to expect that.
        QVERIFY(!p.version.isValid());

        {
            // The inner scope ends before the next guard is built, so the old level is back when
            // "verbose" saves it.
            const LogLevel quiet(2);
            p = Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(-1), "screenGroupName=\"G\"")));
            QVERIFY(p.isValid());
        }
        // At level 3 the line about the absent version must appear, or the test fails.
        const LogLevel verbose(3);
        QTest::ignoreMessage(QtInfoMsg, "Playlist: Missing attribute: version");
        p = Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(-1), "screenGroupName=\"G\"")));
        QVERIFY(p.isValid());
    }

    void structureFaults()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Playlist: Unexpected amount of ScreenDefinition entries");
        // The second ScreenDefinition is nested in another element and is counted all the same:
        // the search covers all descendants of the root. With two of them neither is used, and the
        // screen definition stays null.
        Playlist p = Playlist::fromXml(
            pbtest::element(playlistXml(kScreen.arg(-1) + "<Extra>" + kScreen.arg(-1) + "</Extra>")));
        QVERIFY(!p.isNull());
        QVERIFY(!p.isValid());
        QVERIFY(p.screenDefinition.isNull());

        // Two schemas share the id 3. The later one replaces the earlier, so one schema named
        // "second" remains, and the playlist is valid although that schema has no blocks.
        p = Playlist::fromXml(pbtest::element(
            playlistXml(kScreen.arg(3) + ps(3, "first", kBlock.arg(1).arg(pbtest::spotXml())) + ps(3, "second", QString()))));
        QVERIFY(p.isValid());
        QCOMPARE(p.programSchemas.size(), 1);
        QCOMPARE(p.getProgramSchemaById(3).name, QString("second"));

        QTest::ignoreMessage(QtCriticalMsg, "Playlist: SplitScreen refers to not existing programschema");
        // The screen asks for schema 9, but only 3 exists. The playlist is still filled and so not
        // null, yet it must not count as valid.
        p = Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(9) + ps(3, "x", QString()))));
        QVERIFY(!p.isNull());
        QVERIFY(!p.isValid());

        QTest::ignoreMessage(QtCriticalMsg, "Playlist: Missing attribute: screenGroupName");
        QVERIFY(!Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(-1), ""))).isValid());

        QTest::ignoreMessage(QtCriticalMsg, "ProgramSchema: Missing attribute: name");
        // A schema without a name is not stored at all, and it makes the whole playlist invalid
        // even though the screen does not refer to it.
        p = Playlist::fromXml(pbtest::element(playlistXml(kScreen.arg(-1) + "<PS id=\"4\"/>")));
        QVERIFY(!p.isValid());
        QVERIFY(p.programSchemas.isEmpty());

        QTest::ignoreMessage(QtCriticalMsg, "Playlist: XML element is null");
        QVERIFY(Playlist::fromXml(QDomElement()).isNull());
    }

    // Without schemas the playlist is well formed and valid but has nothing to play. That is worth
    // two warnings, one from reading the structure and one from the search for an available spot.
    void noProgramSchemas()
    {
        const QString path = writePlaylist("bare.xml", playlistXml(kScreen.arg(-1)));
        QTest::ignoreMessage(QtWarningMsg, "Playlist: Missing PS elements. Player won't be able to play any content.");
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Playlist file '" + path + "' has no spot whose data is present."));
        const Playlist p = Playlist::processPlaylistFile(path);
        QVERIFY(p.isValid());
        QVERIFY(!Playlist::hasAvailableSpot(p));
    }

    // A playlist written in wall-clock time stays valid on the day the
    // clocks go forward.
    void daylightSavingGap()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        const zvtest::ChildResult r = zvtest::runChildFunction("gapPlaylist", env);
        // The child returns 0 on success. Any other exit code tells which of its checks failed,
        // and its error output is shown with the failure.
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }
};

// On 28 March 2027 clocks in Berlin jump from 02:00 to 03:00, so 02:10 and 02:30 do not exist. The
// playlist uses such times in three places, and each must come out as 03:00. The exit codes are 1
// for an invalid playlist, 2 for the version, 3 for the end of the block instance and 4 for the
// start of the spot.
ZV_CHILD_FUNCTION(gapPlaylist)
{
    const QString spot = pbtest::spotXml({{"validFromDate", "28.03.2027"}, {"validFromDateTime", "02:30"}});
    // The end time is put in by replacing the literal opening tag on a copy of kBlock. If the tag
    // in kBlock changes, this text has to change with it, or the replacement finds nothing and the
    // attributes are left out.
    const QString blocks = QString(kBlock).replace("<BI id=\"1\">", "<BI id=\"1\" validToDate=\"28.03.2027\" "
                                                                    "validToTime=\"02:30\">");
    const Playlist p = Playlist::fromXml(pbtest::element(
        playlistXml(kScreen.arg(1) + ps(1, "p", blocks.arg(1).arg(spot)), "screenGroupName=\"G\" version=\"28.03.2027 02:10:00\"")));
    if (!p.isValid())
        return 1;
    // The expected value is the first moment after the gap, not the written time moved by an hour:
    // 02:10 becomes 03:00 and not 03:10.
    const QDateTime three(QDate(2027, 3, 28), QTime(3, 0));
    if (p.version != three)
        return 2;
    // If no block instance was read, value(0) returns a default one whose end time does not match,
    // so the child ends with code 3.
    const BlockInstance bi = p.getProgramSchemaById(1).getBlockById(1).blockInstances.value(0);
    if (bi.validTo != three)
        return 3;
    if (bi.spots.value(0).validFrom != three)
        return 4;
    return 0;
}

ZV_TEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
