#pragma once

// Collects the texts of the messages written through Qt's logging while it
// lives, so that a test can look for the log lines of the code under test.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class MessageCapture
{
public:
    MessageCapture()
    {
        current() = this;
        mPrevious = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(mPrevious);
        current() = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    // Every message so far as "<category>: <text>".
    QStringList lines() const
    {
        QMutexLocker lock(&mMutex);
        return mLines;
    }
    // How many messages contain `part`.
    int count(const QString &part) const
    {
        QMutexLocker lock(&mMutex);
        int n = 0;
        for (const QString &line : mLines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&mMutex);
        mLines.clear();
    }

private:
    static MessageCapture *&current()
    {
        static MessageCapture *c = nullptr;
        return c;
    }
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        MessageCapture *self = current();
        if (!self)
            return;
        QMutexLocker lock(&self->mMutex);
        self->mLines << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ")
                            + text;
    }

    mutable QMutex mMutex;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};
