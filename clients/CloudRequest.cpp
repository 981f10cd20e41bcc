#include "clients/CloudRequest.h"

#include "platform/Settings.h"
#include "platform/SystemLog.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace CloudRequest {

namespace {
const QString kHttps = QStringLiteral("https://");
const QString kScheme = QStringLiteral("://");
const QString kTrustedCertificates = QStringLiteral("trustedCertificates");
} // namespace

QSslConfiguration tlsConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The setting holds the path of a PEM file; when it is empty only the default authorities
    // apply.
    const QString pem = Settings::value(kTrustedCertificates);
    if (!pem.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(pem, QSsl::Pem);
        // A missing or unreadable file is only logged; adding the empty list leaves the defaults
        // as they were.
        if (extra.isEmpty())
            systemLogf("TLS: no certificate in %s", qPrintable(pem));
        config.addCaCertificates(extra);
    }
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QString hostUrl(const QString &settingKey, const QString &defaultHost)
{
    QString host = Settings::value(settingKey, defaultHost).trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host.contains(kScheme) ? host : kHttps + host;
}

QNetworkRequest makeRequest(const QUrl &url, int timeoutSeconds)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tlsConfiguration());
    // Zero or negative means no transfer timeout; for example, 30 seconds becomes 30000 ms.
    if (timeoutSeconds > 0)
        request.setTransferTimeout(timeoutSeconds * 1000);
    // Every request carries a token; it is never sent on to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Answers are neither read from nor stored in the cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QUrl escapedUrl(const QString &text)
{
    // The whole text is UTF-8 percent-encoded except letters, digits, "-._~" and the five kept
    // characters. A "%" in the text becomes "%25", and "#" is escaped, so it never starts a
    // fragment.
    return QUrl::fromEncoded(QUrl::toPercentEncoding(text, QByteArrayLiteral("/:?=&")), QUrl::TolerantMode);
}

Answer run(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body,
           int timeoutSeconds)
{
    Answer answer;
    // The manager lives only for this call, so connections are not reused between calls.
    QNetworkAccessManager manager;
    QNetworkRequest request = makeRequest(url, timeoutSeconds);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished would never signal the loop again, so the loop only runs
    // while the reply is pending. Other events, such as timers, are still handled during the wait,
    // but user input is not.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The status is 0 when no HTTP answer came.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // An HTTP error status such as 404 counts as an answer: its body is returned, and error stays
    // empty.
    if (!answer.answered())
        answer.error = reply->errorString();
    delete reply;
    return answer;
}

} // namespace CloudRequest
