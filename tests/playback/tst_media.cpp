// Which media files a spot lacks, for every spot type, including the files
// named inside composer spot files and QVK spot control files.

#include "playback/mediaavailabilitychecker.h"
#include "playback/spotinstance.h"
#include "tests/playback/playbacktestutil.h"

#include <QDir>

using namespace zv::psdata;

namespace {
// Returns the path of a data file in the source tree. Tests copy such a file into the media folder
// of their own data root under a new name, so the shared original stays unchanged.
QString fixture(const QString &name)
{
    return zvtest::TestEnvironment::sourceDir() + "/tests/playback/data/" + name;
}

// Builds a spot the way a playlist would deliver it: typNr selects the spot type, content is the
// main file name, and param holds "key=value" pairs joined by "&". The spot name is fixed to "S"
// because the expected log messages in this class contain it literally.
SpotInstance spot(int type, const QString &content, const QString &param = QString())
{
    return SpotInstance::fromXml(
        pbtest::element(pbtest::spotXml({{"typNr", QString::number(type)}, {"param", param}, {"spotName", "S"}}, content)));
}

// Creates files below the data root ("media/a.png", "media//ZipSpots/z/index.html", ...).
void create(const QStringList &files)
{
    // QVERIFY returns from this helper only. After a failed touch the remaining files are not
    // created, the failure is recorded, and the calling test carries on.
    for (const QString &f : files)
        QVERIFY(pbtest::touch(pbtest::dataRoot() + "/" + f));
}
} // namespace

// Each test puts files on disk, builds a spot or names a data file, and compares the number of
// missing files. Expected log lines are registered with QTest::ignoreMessage before the call that
// writes them: a registered line that never arrives fails the test, while an unregistered one is
// just printed. In nrOfMissingFiles the first argument asks for logging and the second for the
// deep check inside composer and control files.
class TestMedia : public QObject
{
    Q_OBJECT
private slots:
    // Every case gets a data root of its own.
    void init()
    {
        // Qt runs init() before every data row too, so the row's tag is part of the folder name:
        // the row "zip complete" of counts gets "countszip complete". Without data rows the tag is
        // null and adds nothing to the name.
        const QString root = zvtest::TestEnvironment::instance().makeDir(
            QString::fromLatin1(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag()));
        // The variable holds for the whole process and keeps its value until the next init(). It
        // has to be set before a test creates files or asks for a path below the data root.
        qputenv("ZV_DATA_ROOT", root.toUtf8());
    }

    // The column "shallow" is the count without looking inside data files. The column "deep" is
    // the count with that check, except that for type 4 a deep value above the shallow one only
    // marks an expected read error, which counts() subtracts again.
    void counts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("shallow");
        QTest::addColumn<int>("deep");
        const QStringList none;
        QTest::newRow("default present") << 1 << "a.png" << "" << QStringList{"media/a.png"} << 0 << 0;
        QTest::newRow("default missing") << 1 << "a.png" << "" << none << 1 << 1;
        QTest::newRow("default in folder") << 1 << "sub/a.png" << "" << QStringList{"media/sub/a.png"} << 0 << 0;
        QTest::newRow("audio missing") << 13 << "a.mp3" << "" << none << 1 << 1;
        QTest::newRow("website missing") << 17 << "w.html" << "" << none << 1 << 1;
        QTest::newRow("qml missing") << 24 << "r.qml" << "" << none << 1 << 1;
        // Types 10, 14 and 25 expect 0 with nothing on disk: their content is not looked up as a
        // file in the media folder.
        QTest::newRow("url") << 10 << "http://x" << "" << none << 0 << 0;
        QTest::newRow("stream") << 14 << "rtsp://x" << "" << none << 0 << 0;
        QTest::newRow("hub plugin") << 25 << "plugin" << "" << none << 0 << 0;
        // A zip spot needs two things, the content entry in the media folder and an index.html in
        // the folder of the same name below ZipSpots. With neither present the count is 2, and the
        // next row supplies both.
        QTest::newRow("zip missing both") << 16 << "z" << "" << none << 2 << 2;
        QTest::newRow("zip complete") << 16 << "z" << "" << QStringList{"media/z", "media//ZipSpots/z/index.html"} << 0
                                      << 0;
        // A trigger spot is looked up in the "ps" folder, not in the media folder, with its suffix
        // replaced by ".xml". The capital T shows that the suffix is matched without regard to
        // case.
        QTest::newRow("trigger suffix") << 5 << "abc.Trigger" << "" << QStringList{"ps/abc.xml"} << 0 << 0;
        // The file exists under its literal name in the media folder and still counts as missing,
        // because only ps/abc.xml would satisfy this spot.
        QTest::newRow("trigger missing") << 5 << "abc.trigger" << "" << QStringList{"media/abc.trigger"} << 1 << 1;
        // Only the suffix is replaced, not "trigger" elsewhere in the name.
        QTest::newRow("trigger in name") << 5 << "triggers/my.trigger.trigger" << ""
                                         << QStringList{"ps/triggers/my.trigger.xml"} << 0 << 0;
        // Without the suffix the name is used unchanged and no ".xml" is added, so "abc" is found
        // as ps/abc.
        QTest::newRow("trigger no suffix") << 5 << "abc" << "" << QStringList{"ps/abc"} << 0 << 0;
        // Both files exist, so the shallow count is 0. The deep value of 1 stands for the parse
        // error of the empty c.xml: counts() then expects the error message and a final count of 1
        // - 1 = 0.
        QTest::newRow("composer complete") << 4 << "c.swf" << "sourcefile=c.xml"
                                           << QStringList{"media/c.swf", "media/c.xml"} << 0 << 1;
        QTest::newRow("composer source missing") << 4 << "c.swf" << "sourcefile=c.xml" << QStringList{"media/c.swf"} << 1
                                                 << 1;
        // Three files belong to this type: the content, the page named by "site" and the control
        // file named by "spotDataPath". All three exist here, and the deep check adds 1 because
        // h.json is empty and therefore not valid JSON.
        QTest::newRow("html composer") << 18 << "h.zip" << "site=site.html&spotDataPath=h.json"
                                       << QStringList{"media/h.zip", "media/site.html", "media/h.json"} << 0 << 1;
        // The deep count stays at 3: a control file that is itself absent is counted once and not
        // again by the deep check.
        QTest::newRow("html composer all missing") << 18 << "h.zip" << "site=site.html&spotDataPath=h.json" << none << 3
                                                   << 3;
        QTest::newRow("wizard") << 19 << "w.zip" << "spotDataPath=w.json" << QStringList{"media/w.zip", "media/w.json"}
                                << 0 << 1;
    }
    // Runs one row through the shallow count, the availability flag and the deep count, all on the
    // same spot and the same files.
    void counts()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, param);
        QFETCH(QStringList, files);
        QFETCH(int, shallow);
        QFETCH(int, deep);
        create(files);
        // The deep composer and QVK checks read empty files here: a composer
        // file that does not parse keeps its count of 0, an empty control
        // file counts as one missing file.
        if (deep > shallow && type == 4)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Error reading file"));
        // Types 18 and 19 keep their data in JSON, so an empty control file reports a JSON error
        // where type 4 reports an XML read error.
        if (deep > shallow && type != 4)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("is not a valid json file"));
        const SpotInstance s = spot(type, content, param);
        QVERIFY(s.isValid());
        QCOMPARE(s.nrOfMissingFiles(false, false), shallow);
        // isDataAvailable() follows the shallow count alone. In the row "composer complete" the
        // spot is available although its composer file cannot be parsed.
        QCOMPARE(s.isDataAvailable(), shallow == 0);
        // For type 4 the marker is taken off again: "composer complete" expects 1 - 1 = 0, while
        // "composer source missing" has equal columns and expects its plain 1. The JSON types keep
        // the full value, for example 1 for "wizard".
        QCOMPARE(s.nrOfMissingFiles(true, true), deep - (type == 4 && deep > shallow ? 1 : 0));
    }

    void logLines()
    {
        // Only the content entry exists, so one call yields a line for a present file, a line for
        // a missing file and the summary with a count of 1.
        create({"media/z"});
        const SpotInstance s = spot(16, "z");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'S': index file 'z/index.html'");
        QTest::ignoreMessage(QtInfoMsg, "1 file(s) for spot S are missing");
        QTest::ignoreMessage(QtDebugMsg, "Available: Spot 'S': Content file 'z'");
        QCOMPARE(s.nrOfMissingFiles(true, false), 1);

        // The entry message is written whether logging was asked for or not.
        const SpotInstance composer = spot(4, "c.swf", "x=1");
        // The param has no "sourcefile" key. As c.swf is absent too, the count is at least 1 from
        // that file alone, and the check leaves open whether the absent entry adds to it.
        QTest::ignoreMessage(QtCriticalMsg, "MISSING: Spot 'S': sourcefile entry");
        QVERIFY(composer.nrOfMissingFiles(false, true) >= 1);

        // For type 7 there is no availability check: the count is 0 and the spot passes as
        // available, with a warning each time.
        const SpotInstance tv = spot(7, "tv");
        QTest::ignoreMessage(QtWarningMsg, "Data-available-check not implemented for spot S");
        QCOMPARE(tv.nrOfMissingFiles(true, true), 0);
        // One ignoreMessage call covers one message, so the second query needs its own
        // registration.
        QTest::ignoreMessage(QtWarningMsg, "Data-available-check not implemented for spot S");
        QVERIFY(tv.isDataAvailable());
    }

    // Follows one composer file from three missing entries down to none, by adding the named files
    // step by step and asking both the spot and the checker directly.
    void composerFile()
    {
        create({"media/c.swf"});
        QVERIFY(QFile::copy(fixture("composer.xml"), pbtest::mediaDir() + "comp.xml"));
        const SpotInstance s = spot(4, "c.swf", "sourcefile=comp.xml");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'S': Composer spot content file 'back.png'");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'S': Composer spot content file 'logo.png'");
        QTest::ignoreMessage(QtInfoMsg, "MISSING: Spot 'S': Composer spot content file 'clips/intro.mp4'");
        // c.swf and comp.xml exist, so all 3 come from inside the composer file. The three
        // registered lines must be written by this call, although it does not ask for logging:
        // back.png and clips/intro.mp4 exist in every later call and could not be reported there.
        QCOMPARE(s.nrOfMissingFiles(false, true), 3);
        // Present in the composer content folder, trimmed of its blanks.
        create({"media//media/back.png", "media//media/clips/intro.mp4"});
        // Two of the three names are present now, which leaves logo.png. The static function
        // counts only what the composer file names, without the spot's own files.
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles("S", "comp.xml", false), 1);
        create({"media//media/logo.png"});
        QCOMPARE(s.nrOfMissingFiles(true, true), 0);
        QVERIFY(s.isDataAvailable());

        // A composer file that cannot be opened counts as one missing file, since the names inside
        // it stay unknown.
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Spot 'S': File '" + pbtest::mediaDir() + "nope.xml' cannot be opened."));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles("S", "nope.xml", true), 1);
    }

    void brokenComposerFile()
    {
        // The element for c.png is opened but not closed, so the error shows up at the end tag
        // "</c>", after three names have been read. Those three count, and the parse error itself
        // adds nothing.
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "broken.xml",
                              "<c><i file=\"a.png\"/><i file=\"b.png\"/><i file=\"c.png\"></c>"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Spot 'S': Error reading file: .+"));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles("S", "broken.xml", false), 3);
        // Here the wrong end tag follows two complete entries, so the count is 2. Names read
        // before an error keep their place in the result.
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "broken2.xml", "<c><i file=\"a.png\"/><i file=\"b.png\"/></d>"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Spot 'S': Error reading file: .+"));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles("S", "broken2.xml", false), 2);
    }

    void qvkControlFile()
    {
        // With w.zip and the control file in place, whatever the deep check counts comes from
        // inside the control file.
        create({"media/w.zip"});
        QVERIFY(QFile::copy(fixture("qvk_control.json"), pbtest::mediaDir() + "qvk.json"));
        const SpotInstance s = spot(19, "w.zip", "spotDataPath=qvk.json");
        // Main media, two photos and two fonts; malformed entries are skipped.
        QCOMPARE(s.nrOfMissingFiles(false, true), 5);
        QVERIFY(s.isDataAvailable()); // no deep check there
        // The three kinds of name lead to different places: main media to index.html in its own
        // ZipMedia folder, a font to style.css in its own ZipMedia folder, and a photo straight to
        // the composer folder. One of each is created, so 5 - 3 = 2 stay missing.
        create({"media//media//ZipMedia/mainzip/index.html", "media//media/photo1.jpg",
                "media//media//ZipMedia/Roboto/style.css"});
        QTest::ignoreMessage(QtInfoMsg, qPrintable("MISSING: Spot 'S': QVK spot media file '" + pbtest::composerDir()
                                                   + "photo2.jpg'"));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("MISSING: Spot 'S': QVK spot font file '" + pbtest::qvkZipDir()
                                                   + "Montserrat/style.css'"));
        // A list entry that is not an object is reported as information and skipped, so it does
        // not raise the count of 2.
        QTest::ignoreMessage(QtInfoMsg, qPrintable("Spot 'S': A media list entry of json file '" + pbtest::mediaDir()
                                                   + "qvk.json' is not an object."));
        QCOMPARE(s.nrOfMissingFiles(true, true), 2);
    }

    // In the expected messages "%1" stands for the full path of the control file, known only once
    // the data root is set. An empty message means that the row registers no critical line.
    void qvkControlFileFaults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("message");
        // The main media, the media list and the font list are all optional: a "Content" object
        // with none of them has nothing missing.
        QTest::newRow("empty content") << QByteArray("{\"Content\":{}}") << 0 << QString();
        // The list entry "x" does not exist either, yet the row expects 1 in all and not 2. A main
        // media without a name and an absent list entry are therefore not added up here.
        QTest::newRow("main media without name")
            << QByteArray("{\"Content\":{\"MainMedia\":{},\"MediaList\":[{\"FileName\":\"x\"}]}}") << 1
            << "Spot 'S': Main media of json file '%1' does not contain a valid 'FileName' string.";
        QTest::newRow("string entry") << QByteArray("{\"Content\":{\"MediaList\":[\"x.jpg\"]}}") << 0 << QString();
        // The next four faults make the control file unusable as a whole. Each counts as one
        // missing file, with a message that tells which step failed: parsing, the top-level object
        // or its "Content" object.
        QTest::newRow("not json") << QByteArray("{\"Content\":") << 1 << "Spot 'S': File '%1' is not a valid json file.";
        QTest::newRow("array") << QByteArray("[]") << 1 << "Spot 'S': Json content in '%1' is not a valid json object.";
        QTest::newRow("no content") << QByteArray("{\"Contents\":{}}") << 1
                                    << "Spot 'S': Json file '%1' does not contain a valid 'Content' object.";
        QTest::newRow("content array") << QByteArray("{\"Content\":[]}") << 1
                                       << "Spot 'S': Json file '%1' does not contain a valid 'Content' object.";
        // An empty name names the folder itself, which exists.
        QTest::newRow("empty media name") << QByteArray("{\"Content\":{\"MediaList\":[{\"FileName\":\"\"}]}}") << 0
                                          << QString();
        // An empty main media or font name tests the file directly in the zip
        // content folder (here only index.html is there); it is no name
        // outside the folder.
        QTest::newRow("empty main media name") << QByteArray("{\"Content\":{\"MainMedia\":{\"FileName\":\"\"}}}")
                                               << 0 << QString();
        // For fonts the file looked for is style.css, which is absent here, so this row expects 1
        // where the empty main media name expects 0.
        QTest::newRow("empty font name") << QByteArray("{\"Content\":{\"FontList\":[{\"FileName\":\"\"}]}}") << 1
                                         << QString();
    }
    void qvkControlFileFaults()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, missing);
        QFETCH(QString, message);
        // The .keep file is there to make the composer folder exist, which the row with the empty
        // media name relies on. The index.html lies directly in the ZipMedia folder for the row
        // with the empty main media name.
        create({"media//media/.keep", "media//media//ZipMedia//index.html"});
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "c.json", json));
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message.arg(pbtest::mediaDir() + "c.json")));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingQVKMediaFiles("S", "c.json", false), missing);
    }

    void qvkControlFileMissing()
    {
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Spot 'S': File '" + pbtest::mediaDir() + "none.json' cannot be opened."));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingQVKMediaFiles("S", "none.json", false), 1);
    }

    // Names from the playlist or a control file never reach outside their folder.
    void namesStayInTheirFolder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("missing");
        // "/ROOT" in these rows is replaced by the data root at run time. Where a row expects more
        // than 1, the rest are files that really are absent, such as h.zip and h.json in the row
        // "site".
        QTest::newRow("content with dots") << 1 << "../secret.png" << "" << 1;
        QTest::newRow("content absolute") << 1 << "/ROOT/secret.png" << "" << 1;
        // The NUL is appended as a QChar because a plain string literal converted to QString would
        // end there.
        QTest::newRow("content with NUL") << 1 << QStringLiteral("a.png") + QChar(0) + "x" << "" << 1;
        // The name starts inside the media folder, but "sub/../../secret.png" comes down to
        // "../secret.png", so looking at the first characters alone would not catch it.
        QTest::newRow("dots in the middle") << 1 << "sub/../../secret.png" << "" << 1;
        QTest::newRow("source file") << 4 << "c.swf" << "sourcefile=../secret.png" << 1;
        QTest::newRow("site") << 18 << "h.zip" << "site=/ROOT/secret.png&spotDataPath=h.json" << 3;
        // The param value is percent-encoded: "%2E%2E" stands for "..". The expected refusal shows
        // that the name is judged after decoding. The count is 2, one for the absent w.zip and one
        // for the refused path.
        QTest::newRow("data path") << 19 << "w.zip" << "spotDataPath=%2E%2E/secret.png" << 2;
        QTest::newRow("trigger") << 5 << "../secret.trigger" << "" << 1;
        QTest::newRow("zip") << 16 << "../z" << "" << 2;
    }
    void namesStayInTheirFolder()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, param);
        QFETCH(int, missing);
        // The files exist, but outside the folders the names belong to.
        create({"secret.png", "media/secret.png", "secret.xml", "ZipSpots/z/index.html", "media/c.swf"});
        content.replace("/ROOT", pbtest::dataRoot());
        param.replace("/ROOT", pbtest::dataRoot());
        const SpotInstance s = spot(type, content, param);
        QVERIFY(s.isValid());
        // The pattern covers a single refusal. Where a spot has further names refused, their
        // warnings are merely printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing file name .* outside its media folder"));
        QCOMPARE(s.nrOfMissingFiles(false, true), missing);
        // Both names have an existing file behind them, one above the media folder and one in it.
        // Only the second may be found, which also proves that refusal depends on the place and
        // not on the name "secret.png".
        QVERIFY(!s.isMediaFileAvailable("../secret.png"));
        QVERIFY(s.isMediaFileAvailable("secret.png"));
    }

    // Every name of a control file is judged before it becomes a path: the
    // main media folder, the media list and the font list alike.
    void controlFileListNames_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("missing");
        QTest::newRow("main media up") << "{\"MainMedia\":{\"FileName\":\"../m\"}}" << "../m" << 1;
        QTest::newRow("main media absolute") << "{\"MainMedia\":{\"FileName\":\"/ROOT/m\"}}" << "/ROOT/m" << 1;
        QTest::newRow("font up") << "{\"FontList\":[{\"FileName\":\"../../f\"}]}" << "../../f" << 1;
        QTest::newRow("font inside") << "{\"FontList\":[{\"FileName\":\"f\"}]}" << QString() << 0;
        QTest::newRow("media absolute") << "{\"MediaList\":[{\"FileName\":\"/ROOT/media/outside.jpg\"}]}"
                                        << "/ROOT/media/outside.jpg" << 1;
        QTest::newRow("media with NUL") << "{\"MediaList\":[{\"FileName\":\"inside.jpg\\u0000x\"}]}"
                                        << QStringLiteral("inside.jpg") + QChar(0) + "x" << 1;
    }
    void controlFileListNames()
    {
        QFETCH(QString, content);
        QFETCH(QString, refused);
        QFETCH(int, missing);
        const QString root = pbtest::dataRoot();
        content.replace("/ROOT", root);
        refused.replace("/ROOT", root);
        // Everything a name could reach exists, inside the folders and outside.
        create({"media//media/inside.jpg", "media/outside.jpg", "media//media//ZipMedia/f/style.css",
                "media//media/f/style.css", "media//media/m/index.html", "media/m/index.html",
                "media/f/style.css", "f/style.css", "m/index.html"});
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "c.json", "{\"Content\":" + content.toUtf8() + "}"));
        // A printf-style argument ends at a NUL character.
        const QString shown = refused.left(refused.indexOf(QChar(0)));
        // For a name without NUL, indexOf() gives -1 and left(-1) returns the whole string, so
        // "../m" stays as it is. For the row with the NUL the index is 10 and "inside.jpg"
        // remains.
        if (!refused.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable("Spot 'S': Refusing file name '" + shown + "' outside its media folder"));
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingQVKMediaFiles("S", "c.json", false), missing);
    }

    // A file counts as present when its path exists; a link only when its target does.
    void linksCountByTheirTarget()
    {
        create({"media/real.png"});
        QVERIFY(QFile::link(pbtest::mediaDir() + "real.png", pbtest::mediaDir() + "link.png"));
        // The target gone.png is never created, so the link itself exists on disk while the path
        // it leads to does not.
        QVERIFY(QFile::link(pbtest::mediaDir() + "gone.png", pbtest::mediaDir() + "dangling.png"));
        QVERIFY(QDir().mkpath(pbtest::mediaDir() + "folder.png"));
        QCOMPARE(spot(1, "link.png").nrOfMissingFiles(false, false), 0);
        QCOMPARE(spot(1, "dangling.png").nrOfMissingFiles(false, false), 1);
        // The check asks for existence only, so a folder with the name of the content counts as
        // present.
        QCOMPARE(spot(1, "folder.png").nrOfMissingFiles(false, false), 0);
    }

    void controlFileNamesStayInTheirFolder()
    {
        create({"media//media/inside.jpg", "media/outside.jpg", "media//media//ZipMedia/m/index.html"});
        QVERIFY(pbtest::touch(pbtest::mediaDir() + "c.json",
                              "{\"Content\":{\"MainMedia\":{\"FileName\":\"m\"},\"MediaList\":[{\"FileName\":\"inside.jpg\"},"
                              "{\"FileName\":\"../outside.jpg\"}]}}"));
        QTest::ignoreMessage(QtWarningMsg, "Spot 'S': Refusing file name '../outside.jpg' outside its media folder");
        // The main media and inside.jpg are present. outside.jpg exists too, but one level up, so
        // it is refused and makes up the 1.
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingQVKMediaFiles("S", "c.json", false), 1);

        QVERIFY(pbtest::touch(pbtest::mediaDir() + "comp.xml",
                              "<c><i file=\"inside.jpg\"/><i file=\"../outside.jpg\"/><i file=\"/etc/hostname\"/></c>"));
        QTest::ignoreMessage(QtWarningMsg, "Spot 'S': Refusing file name '../outside.jpg' outside its media folder");
        QTest::ignoreMessage(QtWarningMsg, "Spot 'S': Refusing file name '/etc/hostname' outside its media folder");
        // The refused relative name and the refused absolute name give 2. One bad name does not
        // end the walk, as the second warning is expected as well.
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles("S", "comp.xml", false), 2);

        // The control file's own name too.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot be opened"));
        // The path would lead back to the c.json written above, which exists. It is still refused
        // because of its leading "..", and like any control file that cannot be opened it counts
        // as 1.
        QCOMPARE(MediaAvailabilityChecker::nrOfMissingQVKMediaFiles("S", "../media/c.json", false), 1);
    }
};

ZV_TEST_MAIN(TestMedia)
#include "tst_media.moc"
