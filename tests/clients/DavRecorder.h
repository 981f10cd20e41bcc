/*
 * Records a WebDAV client's delegate callbacks as text lines in events, in the order they arrive.
 * It keeps the items of the last successful listing and the text of the last failure. Success
 * lines for upload, download and delete carry a path after their name, while failure lines carry
 * only the name, with the error in lastError. next() reads events one at a time through a private
 * cursor, and names() lists the kept items with a slash after each folder.
 */
#pragma once

#include "catalog/fileInfoCell.h"
#include "clients/WebDAVDelegate.h"

#include <QStringList>
#include <QTest>

// Writes down what a WebDAV client reports, one line per message, and keeps the last listing.
class DavRecorder : public WebDAVDelegate
{
public:
    QStringList events;
    QList<Item> listed;
    QString lastError;

    void listDirSuccess(const QList<Item> &items) override
    {
        listed = items;
        events << QStringLiteral("listDirSuccess");
    }
    void listDirFailed(const QString &error) override { note(QStringLiteral("listDirFailed"), error); }
    void makeDirSuccess() override { events << QStringLiteral("makeDirSuccess"); }
    void makeDirFailed(const QString &error) override { note(QStringLiteral("makeDirFailed"), error); }
    void uploadFileSuccess(const Item &, const Item &created) override
    {
        events << QStringLiteral("uploadFileSuccess ") + created->fullPath;
    }
    void uploadFileFailed(const Item &, const QString &error) override { note(QStringLiteral("uploadFileFailed"), error); }
    void downloadFileSuccess(const Item &, const QString &path) override
    {
        events << QStringLiteral("downloadFileSuccess ") + path;
    }
    void downloadFileFailed(const Item &, const QString &, const QString &error) override
    {
        note(QStringLiteral("downloadFileFailed"), error);
    }
    void deleteFileSuccess(const Item &item) override { events << QStringLiteral("deleteFileSuccess ") + item->fullPath; }
    void deleteFileFailed(const Item &, const QString &error) override { note(QStringLiteral("deleteFileFailed"), error); }

    // Waits for the next message; its line, or "" after the time limit.
    QString next(int milliseconds = 15000)
    {
        // Returns the line at the cursor once events has grown past it, then advances. On a
        // timeout the cursor stays put, so the next call waits for the same line.
        const qsizetype seen = m_taken;
        if (!QTest::qWaitFor([&] { return events.size() > seen; }, milliseconds))
            return QString();
        return events.at(m_taken++);
    }

    QStringList names() const
    {
        QStringList out;
        for (const Item &item : listed)
            out << item->fullName + (item->type == fileInfoCell::kTypeFolder ? QStringLiteral("/") : QString());
        return out;
    }

private:
    void note(const QString &what, const QString &error)
    {
        lastError = error;
        events << what;
    }
    qsizetype m_taken = 0;
};
