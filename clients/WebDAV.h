#pragma once

#include "clients/netWebClientOBJC.h"
#include "clients/WebDAVDelegate.h"
#include "clients/XmlCursor.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QNetworkRequest;
class QSslConfiguration;
class WebDavPartFile;

// The WebDAV protocol client: PROPFIND listing, MKCOL, PUT, GET and DELETE, asynchronous on the
// main thread, answering the server's authentication challenge from the account. Every request
// URL is the account's base URL (template + user name) followed by a server path that begins
// with "/". Uploads stream from the file; downloads stream to a temporary file that takes the
// target name only when complete. Reports to one delegate.
class WebDAV : public netWebClientOBJC
{
    Q_OBJECT
public:
    using Item = WebDAVDelegate::Item;

    // Notes of the request table.
    static constexpr RequestAct kListDir = RequestAct::ListDir;
    static constexpr RequestAct kMakeDir = RequestAct::MakeDir;
    static constexpr RequestAct kUploadFile = RequestAct::UploadFile;
    static constexpr RequestAct kDownloadFile = RequestAct::DownloadFile;
    static constexpr RequestAct kDeleteFile = RequestAct::DeleteFile;
    // Texts of the failures.
    static const QString kMakeDirFailed;
    static const QString kUploadFailed;
    static const QString kListFailed;
    static const QString kPathEmpty;
    static const QString kPathNoSlash;
    static const QString kBadUrl;
    static const QString kNoDestination;
    static const QString kNoFile;
    static const QString kUnreadable;
    static const QString kDownloadFailed;
    static const QString kListTooLarge;
    static const QString kTimedOut;
    static const QString kNoConnection;
    static const QString kCertificateRefused;
    static const QString kAuthenticationFailed;
    static const QByteArray kPropfindBody;
    static constexpr int kDefaultTimeout = 15;
    // Files from this size up go over a connection of their own (WebDavStreamReply) with Basic
    // credentials from the first byte, where the server has asked for Basic.
    static constexpr qint64 kStreamFrom = 4 << 20;
    // A listing's answer is held whole to be parsed: a larger one is refused as it arrives.
    static constexpr qint64 kMaxListBytes = XmlCursor::kMaxBytes;

    WebDAV(const QString &username, const QString &password, QObject *parent = nullptr);
    ~WebDAV() override;

    WebDAVDelegate *delegate = nullptr;
    QString kURLTemplate = QStringLiteral("");
    QString username;
    QString password;
    QString server = QStringLiteral("webdev");
    QString curPath = QStringLiteral("");
    QString m_tempPath; // null until setDefaultPath
    int globalTimeout = kDefaultTimeout;

    void setDefaultPath(const QString &path); // also creates the folder
    QString buildURL() const;

    void listDir(const QString &path);
    void makeDir(const QString &path);
    void deleteFile(const Item &item);
    void downloadFile(const Item &item, const QString &localPath);
    void uploadFile(const Item &item, const QString &destination);

    // The items of a PROPFIND answer, or nothing (false) when it cannot be read.
    bool getList(const QByteArray &body, QList<Item> &items);
    // The URL of a text, percent-escaped as UTF-8 ("/" and ":" stay); invalid when none can be made.
    static QUrl makeURL(const QString &text);
    // A time of "getlastmodified" (RFC 1123, RFC 850, asctime) or "modificationdate"; 0 when
    // it does not parse.
    static double parseHttpDate(const QString &text);
    static double parseModificationDate(const QString &text);
    // True when a WWW-Authenticate value (several challenges joined by "," or a line feed)
    // offers the Basic scheme.
    static bool offersBasic(const QByteArray &challenges);

private:
    QNetworkRequest makeRequest(const QUrl &url, int timeoutSeconds) const;
    QByteArray basicCredentials() const;
    bool streams(const QUrl &url, qint64 size) const;
    QNetworkReply *start(QNetworkReply *reply, RequestAct note, const Item &item = Item());
    void onHeaders(QNetworkReply *reply);
    void onReadyRead(QNetworkReply *reply);
    void onFinished(QNetworkReply *reply);
    void onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator);
    void fail(QNetworkReply *reply, const QString &error);
    QString failureText(QNetworkReply *reply) const;
    Item itemOf(QNetworkReply *reply) const;
    void finishEntry(QNetworkReply *reply);
    QString nameFromHref(const QString &href) const;

    QNetworkAccessManager *m_manager;
    // What each server (scheme, host and port) offered when asked without credentials, learnt
    // once a session by a small request before its first large transfer. Only a server that
    // offered Basic gets Basic credentials unasked; the others go through the manager, which
    // answers their own scheme.
    enum class Scheme { Unknown, Basic, Other };
    QHash<QString, Scheme> m_schemes;
    QHash<QNetworkReply *, QString> m_probes; // probe -> the origin it asks about
    static QString originOf(const QUrl &url);
    // Runs `start` once the server's scheme is known (at once when it is, or for a small file).
    void whenSchemeKnown(const QUrl &url, qint64 size, const std::function<void()> &start);
    bool retryUnstreamed(QNetworkReply *reply);
    QHash<QNetworkReply *, bool> m_sent;        // the request went out: the server was reached
    QHash<QNetworkReply *, bool> m_tooLarge;    // a listing refused for its size
    QSslConfiguration *m_ssl;
    // Requests whose challenge has been answered once: a second one fails the request.
    QHash<QNetworkReply *, int> m_challenges;
    QHash<QNetworkReply *, bool> m_judged;      // status already judged (and reported)
    QHash<QNetworkReply *, std::shared_ptr<WebDavPartFile>> m_downloads;
    QHash<QNetworkReply *, std::shared_ptr<QFile>> m_uploads;
};
