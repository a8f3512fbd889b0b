// The log pass on a daily log of 1 MB and of 100 MB, beside `grep -c` for the
// same tags on the same file in the same run. The logs are written here, in
// a temporary folder, and removed again.
#include "app/playerkestrandlogparser.h"
#include "bench/app/benchutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Counted from the tag drawn for each line, not by searching the text, so the parser's result is
// checked against an independent figure.
struct Written
{
    int warnings = 0, errors = 0;
};

// Lines as the tools write them: "dd.MM.yyyy hh:mm:ss:zzz - ", a tag, a text.
Written writeLog(const QString &path, qint64 bytes)
{
    // The order matters: writeLog picks by index, 0 to 2 for the INFO tags, 3 for a warning and 4
    // for an error.
    static const char *const tags[] = {"INFO 3:  ", "INFO 4:  ", "INFO 5:  ", "WARNING: ", "ERROR:   "};
    // One text holds "WARNING:" in the middle of the line. The writer does not count it, so the
    // parser agrees only if it ignores tags inside the text.
    static const char *const texts[] = {
        "Refreshing playlist from server", "Spot 1234 (clip.mp4) finished after 15000 ms",
        "Screen 0 geometry 1920x1080+0+0", "Download of media/_5512_v.3.mp4 resumed at 8388608 bytes",
        "Heartbeat sent", "Could not reach the server, WARNING: retrying in 30 s",
        "Temperature 54.5 C, fan 2200 rpm, load 0.42 0.37 0.30"};
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The fixed seed makes the lines the same on every run, so timings of different runs compare
    // like with like.
    QRandomGenerator random(7);
    Written w;
    QByteArray chunk;
    qint64 total = 0;
    int second = 0;
    while (total < bytes) {
        const quint32 r = random.bounded(100u);
        // Of the values 0 to 99, ten give a warning and three an error; the rest spread over the
        // INFO tags. For example 11 gives index 4, an error, and 50 gives 50 % 3 = 2, "INFO 5:".
        const int tag = r < 10 ? 3 : r < 13 ? 4 : int(r % 3);
        if (tag == 3)
            ++w.warnings;
        if (tag == 4)
            ++w.errors;
        char stamp[40];
        // One line per second: second 3661 is written as 01:01:01. The hours wrap after a day's
        // worth of lines while the date stays fixed.
        std::snprintf(stamp, sizeof stamp, "31.12.2026 %02d:%02d:%02d:%03d - ", (second / 3600) % 24,
                      (second / 60) % 60, second % 60, int(r * 7 % 1000));
        ++second;
        chunk += stamp;
        chunk += tags[tag];
        chunk += texts[random.bounded(int(sizeof texts / sizeof *texts))];
        chunk += '\n';
        // The total grows only when a chunk is flushed, so the file ends up somewhat larger than
        // asked, by up to about one chunk.
        if (chunk.size() > (1 << 20)) {
            total += f.write(chunk);
            chunk.clear();
        }
    }
    total += f.write(chunk);
    return w;
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty;
// with 7 runs the result is the element at index 3.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int runs = 7;
    std::printf("%-8s %12s %12s %8s   %s\n", "log", "parser ms", "grep -c ms", "ratio", "counts (parser: warnings/errors; written; grep lines)");
    for (const qint64 size : {qint64(1) << 20, qint64(100) << 20}) {
        const QString file = dir.filePath(QStringLiteral("%1.log").arg(size));
        const Written written = writeLog(file, size);
        int warnings = 0, errors = 0;
        PlayerKestrandLogParser::countLogTags(file, warnings, errors); // warms the page cache
        QList<double> parser, grep;
        QByteArray grepOut;
        // Parser and grep take turns within each round, so a slow spell of the machine tends to
        // touch both.
        for (int i = 0; i < runs; ++i) {
            parser << zvbench::measure([&] { PlayerKestrandLogParser::countLogTags(file, warnings, errors); }).wallMs;
            grep << zvbench::measure([&] {
                        // Starting the grep process and reading its output are part of the
                        // measured time.
                        QProcess p;
                        p.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-e"),
                                                         QStringLiteral("WARNING:"), QStringLiteral("-e"),
                                                         QStringLiteral("ERROR:"), file});
                        p.waitForFinished(-1);
                        grepOut = p.readAllStandardOutput().trimmed();
                    }).wallMs;
        }
        const double pm = median(parser), gm = median(grep);
        // A ratio below 1 means the parser was faster. Only parser and writer counts are compared;
        // grep's figure is just printed, since it also counts lines with a tag inside the text,
        // and a line with two tags once.
        std::printf("%-8s %12.2f %12.2f %8.2f   %d/%d; %d/%d; %s%s\n", size < (2 << 20) ? "1 MB" : "100 MB", pm, gm,
                    pm / gm, warnings, errors, written.warnings, written.errors, grepOut.constData(),
                    (warnings == written.warnings && errors == written.errors) ? "" : "  COUNTS DIFFER");
        QFile::remove(file);
    }
    return 0;
}
