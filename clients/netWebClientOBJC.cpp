/*
 * Keeps a list of running network replies, each with its act, context object, received body and
 * target path, and finds entries by comparing the reply pointer. Lookups take the first entry for
 * a reply, and the getters return neutral values when there is none. Cancelling, by note or at
 * destruction, drops the entries before aborting the replies and first cuts their signals to this
 * object, so an abort cannot reach back into the table.
 */
#include "clients/netWebClientOBJC.h"

const QString netWebClientOBJC::kDeleteFailed = QStringLiteral("Failed to delete");

#include <QNetworkReply>

netWebClientOBJC::netWebClientOBJC(QObject *parent) : QObject(parent)
{
    connectionList.reserve(kInitialCapacity);
}

netWebClientOBJC::~netWebClientOBJC()
{
    // Requests still running belong to this table; they end with it and report nothing.
    const QList<Entry> running = connectionList;
    connectionList.clear();
    for (const Entry &entry : running) {
        if (entry.con) {
            entry.con->disconnect(this);
            entry.con->abort();
            entry.con->deleteLater();
        }
    }
}

void netWebClientOBJC::conAdd(QNetworkReply *con, RequestAct note, std::shared_ptr<void> obj)
{
    Entry entry;
    entry.con = con;
    entry.note = note;
    entry.obj = std::move(obj);
    // A reply already in the list is not replaced: a second entry is appended after it, and find()
    // keeps returning the first.
    connectionList.append(entry);
}

netWebClientOBJC::Entry *netWebClientOBJC::find(QNetworkReply *con)
{
    for (Entry &entry : connectionList)
        if (entry.con == con)
            return &entry;
    return nullptr;
}

const netWebClientOBJC::Entry *netWebClientOBJC::find(QNetworkReply *con) const
{
    for (const Entry &entry : connectionList)
        if (entry.con == con)
            return &entry;
    return nullptr;
}

RequestAct netWebClientOBJC::getNoteByCon(QNetworkReply *con) const
{
    const Entry *entry = find(con);
    return entry ? entry->note : RequestAct::None;
}

std::shared_ptr<void> netWebClientOBJC::getObjByCon(QNetworkReply *con) const
{
    const Entry *entry = find(con);
    return entry ? entry->obj : nullptr;
}

const QByteArray *netWebClientOBJC::getDataByCon(QNetworkReply *con) const
{
    const Entry *entry = find(con);
    // The pointer points into the list and is invalid once any entry is added or removed.
    return entry ? &entry->data : nullptr;
}

QString netWebClientOBJC::getDestPathByCon(QNetworkReply *con) const
{
    const Entry *entry = find(con);
    return entry && !entry->destPath.isNull() ? entry->destPath : QStringLiteral("");
}

void netWebClientOBJC::setDestPath(const QString &path, QNetworkReply *con)
{
    if (Entry *entry = find(con))
        entry->destPath = path;
}

void netWebClientOBJC::addData(const QByteArray &bytes, QNetworkReply *con)
{
    if (Entry *entry = find(con))
        entry->data.append(bytes);
}

void netWebClientOBJC::clearDataByCon(QNetworkReply *con)
{
    if (Entry *entry = find(con))
        entry->data = QByteArray();
}

void netWebClientOBJC::removeByCon(QNetworkReply *con)
{
    // Every entry for the reply is removed, but the reply itself is neither aborted nor deleted.
    connectionList.removeIf([con](const Entry &entry) { return entry.con == con; });
}

void netWebClientOBJC::removeAndCancelByNote(RequestAct note)
{
    QList<QNetworkReply *> cancelled;
    connectionList.removeIf([&](const Entry &entry) {
        if (entry.note != note)
            return false;
        cancelled.append(entry.con);
        return true;
    });
    for (QNetworkReply *con : cancelled) {
        if (!con)
            continue;
        // The entry is already gone and the reply's signals to this object are cut before abort(),
        // so a finished signal it raises cannot reach this object's slots.
        con->disconnect(this);
        con->abort();
        con->deleteLater();
    }
}
