#pragma once

// Collects the messages written through Qt's logging while it lives, so a
// test can look for the runtime's log lines (category, level, text).

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        mPrevious = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(mPrevious);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message so far as "level category: text", level one of D I W C F.
    QStringList lines() const
    {
        QMutexLocker lock(&mMutex);
        return mLines;
    }
    // The texts of the messages of one category.
    QStringList messages(const char *category) const
    {
        QMutexLocker lock(&mMutex);
        QStringList result;
        for (int i = 0; i < mCategories.size(); ++i) {
            if (mCategories.at(i) == QLatin1String(category))
                result << mTexts.at(i);
        }
        return result;
    }
    // How many messages contain `part`.
    int count(const QString &part) const
    {
        QMutexLocker lock(&mMutex);
        int n = 0;
        for (const QString &t : mTexts)
            n += t.contains(part) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&mMutex);
        mLines.clear();
        mCategories.clear();
        mTexts.clear();
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        LogCapture *self = current();
        if (!self)
            return;
        static const char levels[] = {'D', 'W', 'C', 'F', 'I'};
        const QString category = QString::fromUtf8(context.category ? context.category : "default");
        QMutexLocker lock(&self->mMutex);
        self->mLines << QString(QLatin1Char(levels[int(type) % 5])) + QLatin1Char(' ') + category + QStringLiteral(": ") + text;
        self->mCategories << category;
        self->mTexts << text;
    }

    mutable QMutex mMutex;
    QStringList mLines, mCategories, mTexts;
    QtMessageHandler mPrevious = nullptr;
};
