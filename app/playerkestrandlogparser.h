#pragma once

// The log parser: one pass counts the warning and error lines in every
// installed service's log file of the day and reports the counts through
// queued signals. It keeps no state between passes.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class PlayerKestrandLogParser : public QObject
{
    Q_OBJECT

public:
    explicit PlayerKestrandLogParser(QObject *parent = nullptr);

    // Counts the tags of one service's log of the day into the two maps; a
    // service without a log folder or a readable file of the day gets no entry.
    void parseServiceLog(QString serviceName, QMap<QString, int> &warnings, QMap<QString, int> &errors);

    // The counting rule on its own: the level tag of a line is looked for in
    // the last 8 of its first 34 characters (a shorter line: its own last 8).
    // Counts the lines of `file`; false when it cannot be opened.
    static bool countLogTags(const QString &file, int &warnings, int &errors);
    // 1 for a warning line, 2 for an error line, 0 otherwise (without its line end).
    static int classifyLine(const char *line, qsizetype length);

signals:
    void serviceLogWarningsChanged(QMap<QString, int> value);
    void serviceLogErrorsChanged(QMap<QString, int> value);
    void finished();

public slots:
    // One log pass.
    void refresh();
};
