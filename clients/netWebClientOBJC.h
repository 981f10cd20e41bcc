#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkReply;

// What a running request is for. Its result carries it, so a failure is told as the act it was.
enum class RequestAct {
    None, // no entry
    ListDir,
    MakeDir,
    UploadFile,
    DownloadFile,
    DeleteFile,
    ServerCopy,
    Thumbnail,
};

// The table of running HTTP requests: each request is tied to what it is for (its note), its
// context object, the body received so far and its local or server target path. Entries are
// found by the identity of the request. Main thread only.
class netWebClientOBJC : public QObject
{
    Q_OBJECT
public:
    static constexpr int kInitialCapacity = 8;
    // The failure text of a refused deletion, whichever client tried it.
    static const QString kDeleteFailed;

    explicit netWebClientOBJC(QObject *parent = nullptr);
    ~netWebClientOBJC() override;

    struct Entry {
        QNetworkReply *con = nullptr;
        RequestAct note = RequestAct::None;
        std::shared_ptr<void> obj; // null when none (transfers: the file item)
        QByteArray data;  // received body bytes
        QString destPath; // null when none
    };

    void conAdd(QNetworkReply *con, RequestAct note, std::shared_ptr<void> obj = nullptr);
    RequestAct getNoteByCon(QNetworkReply *con) const; // None when no entry
    std::shared_ptr<void> getObjByCon(QNetworkReply *con) const; // null when no entry
    const QByteArray *getDataByCon(QNetworkReply *con) const; // null when no entry
    QString getDestPathByCon(QNetworkReply *con) const; // "" when no entry
    void setDestPath(const QString &path, QNetworkReply *con);
    void addData(const QByteArray &bytes, QNetworkReply *con);
    void clearDataByCon(QNetworkReply *con);
    void removeByCon(QNetworkReply *con);
    // Cancels every request with the note and drops its entry.
    void removeAndCancelByNote(RequestAct note);

    int count() const { return int(connectionList.size()); }

protected:
    Entry *find(QNetworkReply *con);
    const Entry *find(QNetworkReply *con) const;

    QList<Entry> connectionList;
};
