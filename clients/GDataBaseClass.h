#pragma once

#include "clients/WebDAVDelegate.h"
#include "clients/netWebClientOBJC.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QNetworkRequest;
class XmlCursor;

// The Google Data base: the account's credentials, the ClientLogin exchange, the authorization
// token and the headers every request carries. Login and feed reads are synchronous on the
// caller's thread; transfers are asynchronous on the main thread and recorded in this request
// table. The token and the password never reach the log.
class GDataBaseClass : public netWebClientOBJC
{
    Q_OBJECT
public:
    // Settings.
    static const QString kLoginHostSetting;
    static const QString kDocumentsHostSetting;
    static const QString kSpreadsheetsHostSetting;
    static const QString kSourceSetting;
    // Texts.
    static const QString kUnableToConnect;
    static const QString kLoginRefused;
    static constexpr int kTimeout = 15;

    explicit GDataBaseClass(QObject *parent = nullptr);

    WebDAVDelegate *delegate = nullptr;
    QString authString = QStringLiteral("");
    QString service = QStringLiteral("writely");
    QString serviceOnce; // null: none
    QString ver = QStringLiteral("3.0");
    QString username;
    QString password;
    QString tempPath;
    QString workPath;
    int debug_t = 0;

    static QString loginUrl();
    static QString documentsUrl(const QString &path);
    static QString spreadsheetsUrl(const QString &path);
    // The client identifier sent as "source" (maker-application-version).
    static QString source();

    // Null on success, else the text to show.
    QString login();
    QString login(const QString &user, const QString &pass);
    // The ClientLogin body, its values form-encoded.
    static QByteArray loginBody(const QString &user, const QString &pass, const QString &serviceCode);
    // The token of an answer ("Auth=" to the end, less the closing line feed); null without one.
    static QString authFromAnswer(const QByteArray &answer);

    // Synchronous GET with the feed headers: the body of a 200 answer, or null.
    QByteArray getUrl(const QString &url);
    int getUrl(const QString &url, const QString &file);

    QNetworkRequest feedRequest(const QUrl &url, int timeoutSeconds) const;
    QString authorization() const;
    void copyCredentials(const GDataBaseClass &from);

protected:
    QNetworkAccessManager *manager();
    // One login at a time: a request built under this lock carries the token of its own login
    // (a spreadsheet's "wise" token is not replaced by a listing's login on another thread).
    std::mutex m_loginLock;
    QString loginLocked();

private:
    mutable std::mutex m_lock; // authString and serviceOnce, written by more than one thread
    QNetworkAccessManager *m_manager = nullptr;
};

// One Atom entry's data.
class GFeed : public GDataBaseClass
{
    Q_OBJECT
public:
    explicit GFeed(QObject *parent = nullptr) : GDataBaseClass(parent) {}

    QString title, resType, resID, idUrl, contentUrl, type, selfUrl, editUrl, postUrl, feedUrl;
    QString parent = QStringLiteral("");
    double editTime = -1;

    // Reads the entry the cursor stands on.
    void getInfoFromXml(XmlCursor &xml);
    // "updated" in the device's time zone; -1 when absent or unparsable.
    static double parseUpdated(const QString &text);
};

// A document or folder of the Documents List.
class GDocumentsDoc : public GFeed
{
    Q_OBJECT
public:
    explicit GDocumentsDoc(QObject *parent = nullptr) : GFeed(parent) {}
};

Q_DECLARE_METATYPE(std::shared_ptr<GDocumentsDoc>)
