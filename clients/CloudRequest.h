#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkRequest;
class QSslConfiguration;

// What the cloud clients share: their hosts (settings, never compiled in), the TLS rules of
// every client (the system's authorities plus the setting "trustedCertificates"), and one
// synchronous request on the caller's thread with its own manager and event loop.
namespace CloudRequest {

// The base of a service's URLs: "https://" + the host that the setting names (default given).
// A setting that carries its own scheme ("http://127.0.0.1:8080") is used as it is.
QString hostUrl(const QString &settingKey, const QString &defaultHost);

// The system's authorities plus those of the setting "trustedCertificates", peers verified.
QSslConfiguration tlsConfiguration();

// A request with the clients' TLS configuration and transfer timeout (0: none).
QNetworkRequest makeRequest(const QUrl &url, int timeoutSeconds);

// The URL of a text percent-escaped as UTF-8 as a whole ("/", ":", "?", "=" and "&" stay).
QUrl escapedUrl(const QString &text);

struct Answer {
    int status = 0;      // 0: no answer
    QByteArray body;
    QString error;       // the failure's description when there was no answer
    bool answered() const { return status != 0; }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Runs on the calling thread (any thread) and returns when the answer is complete.
Answer run(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body,
           int timeoutSeconds);

} // namespace CloudRequest
