#pragma once

#include "clients/netWebClientOBJC.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QIODevice;
class QNetworkAccessManager;
class fileInfoCell;

// The Kanbox REST interface with OAuth 2: the service's URLs (hosts from settings), the token,
// info and listing requests made synchronously on the caller's thread, the asynchronous
// requests of the browser recorded in this request table, and the reading of answers by
// marker texts. Tokens and secrets never reach the log.
class KanboxClient : public netWebClientOBJC
{
    Q_OBJECT
public:
    using Item = std::shared_ptr<fileInfoCell>;

    static const QString kRedirect; // "urn:ietf:wg:oauth:2.0:oob"
    // Settings.
    static const QString kAuthHostSetting;
    static const QString kApiHostSetting;
    static const QString kUploadHostSetting;
    static const QString kWebHostSetting;
    static const QString kClientIdSetting;
    static const QString kClientSecretSetting;
    // Notes of the request table.
    static constexpr RequestAct kMakeDir = RequestAct::MakeDir;
    static constexpr RequestAct kDeleteFile = RequestAct::DeleteFile;
    static constexpr RequestAct kDownloadFile = RequestAct::DownloadFile;
    static constexpr RequestAct kUploadFile = RequestAct::UploadFile;
    static constexpr RequestAct kServerCopy = RequestAct::ServerCopy;
    static constexpr int kThumbnailTimeout = 360;

    explicit KanboxClient(QObject *parent = nullptr);

    static QString clientId();
    static QString clientSecret();
    static QString authorizationUrl();
    static QString registrationUrl();
    static QUrl listUrl(const QString &folder);
    static QUrl createFolderUrl(const QString &folder, const QString &name);
    static QUrl deleteUrl(const QString &path);
    static QUrl downloadUrl(const QString &path);
    static QUrl copyUrl(const QString &path, const QString &target);
    static QUrl uploadUrl(const QString &target);
    static QUrl thumbnailUrl(const QString &path);
    static QUrl infoUrl();

    // --- synchronous, any thread ---
    struct Tokens {
        QString access;
        QString refresh;
        qint64 expiresIn = 0;
    };
    // The authorization code for tokens; false when the service did not give an access token.
    static bool exchangeCode(const QString &code, Tokens &tokens);
    // A new access token from the refresh token; false when none came.
    static bool renew(const QString &refreshToken, Tokens &tokens);
    struct Info {
        QString email;
        qint64 quota = 0;
        qint64 used = 0;
    };
    static bool info(const QString &accessToken, Info &info);
    // The listing answer's text; "" when the request failed.
    static QString listText(const QString &accessToken, const QString &folder);

    // --- answers ---
    static QList<Item> parseListing(const QString &text, const QString &server);
    static bool parseTokens(const QString &text, Tokens &tokens);
    static bool parseInfo(const QString &text, Info &info);
    static QString statusOf(const QString &text);
    // The leading decimal number of a text ("3600," gives 3600); 0 when there is none.
    static qint64 leadingNumber(const QString &text);
    // "yyyy-MM-ddTHH:mm:ssZ" in the device's time zone; 0 when shorter than 19 characters or
    // unparsable.
    static double parseTime(const QString &text);

    // --- marker texts ---
    static QString cutString(const QString &text, const QString &start, const QString &end);
    // The text between the first start marker and the next end marker; that stretch, markers
    // included, is removed from the text. "" when a marker is missing.
    static QString pickString(QString &text, const QString &start, const QString &end);
    // Every "\uXXXX" (or "\UXXXX") becomes the UTF-16 unit it names.
    static QString codeToText(const QString &text);

    // --- asynchronous, main thread; recorded in the table ---
    QNetworkReply *get(const QUrl &url, const QString &accessToken, RequestAct note, std::shared_ptr<void> obj,
                       int timeoutSeconds = 0);
    // The body streams from the device, which the reply then owns.
    QNetworkReply *post(const QUrl &url, const QString &accessToken, QIODevice *body, RequestAct note,
                        std::shared_ptr<void> obj);

private:
    QNetworkAccessManager *m_manager;
};
