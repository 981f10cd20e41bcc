/*
 * Builds the service's auth, API, upload and web URLs from host settings that can be overridden.
 * Exchanges an authorization code or refresh token for tokens, and reads account info and folder
 * listings synchronously. Answers are read by plain text searches between literal markers, and
 * codeToText turns backslash-u escapes in paths back into characters. The get and post helpers
 * start asynchronous requests with a bearer header on the client's own network manager and record
 * each reply with conAdd.
 */
#include "clients/KanboxClient.h"

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "clients/CloudRequest.h"
#include "platform/EntryName.h"
#include "platform/Settings.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// Out-of-band redirect value; the same text is also written literally into kAuthPath and
// kCodeBody.
const QString KanboxClient::kRedirect = QStringLiteral("urn:ietf:wg:oauth:2.0:oob");
const QString KanboxClient::kAuthHostSetting = QStringLiteral("kanboxAuthHost");
const QString KanboxClient::kApiHostSetting = QStringLiteral("kanboxApiHost");
const QString KanboxClient::kUploadHostSetting = QStringLiteral("kanboxUploadHost");
const QString KanboxClient::kWebHostSetting = QStringLiteral("kanboxWebHost");
// Client id and secret come only from settings and default to empty.
const QString KanboxClient::kClientIdSetting = QStringLiteral("kanboxClientId");
const QString KanboxClient::kClientSecretSetting = QStringLiteral("kanboxClientSecret");

namespace {
const QString kAuthHost = QStringLiteral("auth.kanbox.com");
const QString kApiHost = QStringLiteral("api.kanbox.com");
const QString kUploadHost = QStringLiteral("api-upload.kanbox.com");
const QString kWebHost = QStringLiteral("www.kanbox.com");
// %1 receives the client id.
const QString kAuthPath = QStringLiteral(
    "/0/auth?response_type=code&client_id=%1&platform=iphone&redirect_uri=urn:ietf:wg:oauth:2.0:oob&user_language=ZH");
const QString kTokenPath = QStringLiteral("/0/token");
const QString kRegisterPath = QStringLiteral("/register/reg");
// formFilled puts the client id, the secret and the escaped code or refresh token into %1 to %3.
const QByteArray kCodeBody = QByteArrayLiteral(
    "grant_type=authorization_code&client_id=%1&client_secret=%2&code=%3&redirect_uri=urn:ietf:wg:oauth:2.0:oob");
const QByteArray kRefreshBody = QByteArrayLiteral("grant_type=refresh_token&client_id=%1&client_secret=%2&refresh_token=%3");
const QByteArray kFormType = QByteArrayLiteral("application/x-www-form-urlencoded");
const QByteArray kAuthorization = QByteArrayLiteral("Authorization");
const QString kBearer = QStringLiteral("Bearer %1");
const QString kSlash = QStringLiteral("/");
const QString kAmpersand = QStringLiteral("&");
const QString kEscapedAmpersand = QStringLiteral("%26");
constexpr int kSyncTimeout = 60;
constexpr int kOk = 200;

// Joins the API host from its setting with the path, unescaped; callers escape the result.
QString api(const QString &path)
{
    return CloudRequest::hostUrl(KanboxClient::kApiHostSetting, kApiHost) + path;
}

// Delete, download and copy URLs also carry "&" escaped.
QUrl withAmpersands(const QString &text)
{
    // After the general escaping, every literal & is encoded as well, so "/a&b.txt" reaches the
    // server as "/a%26b.txt". TolerantMode keeps the existing percent sequences as they are.
    QByteArray encoded = CloudRequest::escapedUrl(text).toEncoded();
    encoded.replace('&', "%26");
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

// Replaces every occurrence of %n with the nth value, counting from 1; the values go in as
// Latin-1.
QByteArray formFilled(QByteArray pattern, const QList<QString> &values)
{
    int index = 1;
    for (const QString &value : values)
        pattern.replace(QByteArrayLiteral("%") + QByteArray::number(index++), value.toLatin1());
    return pattern;
}

// Blocks for up to kSyncTimeout seconds.
CloudRequest::Answer tokenRequest(const QByteArray &body)
{
    const QUrl url(CloudRequest::hostUrl(KanboxClient::kAuthHostSetting, kAuthHost) + kTokenPath);
    return CloudRequest::run(QByteArrayLiteral("POST"), url, {{QByteArrayLiteral("Content-Type"), kFormType}}, body,
                             kSyncTimeout);
}

// Header list for the synchronous calls; get and post set the same header themselves.
CloudRequest::Headers bearer(const QString &token)
{
    return {{kAuthorization, kBearer.arg(token).toLatin1()}};
}
} // namespace

// The manager is created up front, parented to this client, and get and post use it directly.
KanboxClient::KanboxClient(QObject *parent) : netWebClientOBJC(parent), m_manager(new QNetworkAccessManager(this)) {}

QString KanboxClient::clientId()
{
    return Settings::value(kClientIdSetting, QStringLiteral(""));
}

QString KanboxClient::clientSecret()
{
    return Settings::value(kClientSecretSetting, QStringLiteral(""));
}

QString KanboxClient::authorizationUrl()
{
    return CloudRequest::hostUrl(kAuthHostSetting, kAuthHost) + kAuthPath.arg(clientId());
}

QString KanboxClient::registrationUrl()
{
    return CloudRequest::hostUrl(kWebHostSetting, kWebHost) + kRegisterPath;
}

// One trailing slash is dropped, so "/docs/" lists as "/0/list/docs" and the root "/" as
// "/0/list".
QUrl KanboxClient::listUrl(const QString &folder)
{
    QString path = folder;
    if (path.endsWith(kSlash))
        path.chop(1);
    return CloudRequest::escapedUrl(api(QStringLiteral("/0/list") + path));
}

// folder and name are joined with no separator, so "/docs/" and "new" give
// "/0/create_folder/docs/new".
QUrl KanboxClient::createFolderUrl(const QString &folder, const QString &name)
{
    return CloudRequest::escapedUrl(api(QStringLiteral("/0/create_folder") + folder + name));
}

QUrl KanboxClient::deleteUrl(const QString &path)
{
    return withAmpersands(api(QStringLiteral("/0/delete") + path));
}

QUrl KanboxClient::downloadUrl(const QString &path)
{
    return withAmpersands(api(QStringLiteral("/0/download") + path));
}

QUrl KanboxClient::copyUrl(const QString &path, const QString &target)
{
    return withAmpersands(api(QStringLiteral("/0/copy") + path + QStringLiteral("?destination_path=") + target));
}

QUrl KanboxClient::uploadUrl(const QString &target)
{
    return CloudRequest::escapedUrl(CloudRequest::hostUrl(kUploadHostSetting, kUploadHost) + QStringLiteral("/0/upload") +
                                    target);
}

QUrl KanboxClient::thumbnailUrl(const QString &path)
{
    return CloudRequest::escapedUrl(api(QStringLiteral("/0/thumbnail") + path + QStringLiteral("?size=small")));
}

QUrl KanboxClient::infoUrl()
{
    return QUrl(api(QStringLiteral("/0/info")));
}

// ---------------------------------------------------------------- synchronous requests

bool KanboxClient::exchangeCode(const QString &code, Tokens &tokens)
{
    // The code is percent-encoded before it fills the body. Returns true only for a 200 answer
    // that carries an access token.
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(code));
    const auto answer = tokenRequest(formFilled(kCodeBody, {clientId(), clientSecret(), escaped}));
    return answer.status == kOk && parseTokens(QString::fromLatin1(answer.body), tokens);
}

// Same exchange with the refresh grant. tokens changes only on a 200 answer; then all three fields
// are overwritten, even when no access token was found.
bool KanboxClient::renew(const QString &refreshToken, Tokens &tokens)
{
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(refreshToken));
    const auto answer = tokenRequest(formFilled(kRefreshBody, {clientId(), clientSecret(), escaped}));
    return answer.status == kOk && parseTokens(QString::fromLatin1(answer.body), tokens);
}

// Fills out only from a 200 answer, and returns true only when an email was found.
bool KanboxClient::info(const QString &accessToken, Info &out)
{
    const auto answer = CloudRequest::run(QByteArrayLiteral("GET"), infoUrl(), bearer(accessToken), QByteArray(),
                                          kSyncTimeout);
    return answer.status == kOk && parseInfo(QString::fromLatin1(answer.body), out);
}

// A non-200 answer gives a null string; the body is read as Latin-1.
QString KanboxClient::listText(const QString &accessToken, const QString &folder)
{
    const auto answer = CloudRequest::run(QByteArrayLiteral("GET"), listUrl(folder), bearer(accessToken), QByteArray(),
                                          kSyncTimeout);
    return answer.status == kOk ? QString::fromLatin1(answer.body) : QString();
}

// ---------------------------------------------------------------- answers

qint64 KanboxClient::leadingNumber(const QString &text)
{
    // Keeps an optional sign and the ASCII digits after it, so " 1234, " gives 1234. "abc" gives
    // 0, because toLongLong returns 0 for an empty or sign-only string.
    const QString value = text.trimmed();
    qsizetype end = 0;
    if (end < value.size() && (value[end] == QLatin1Char('-') || value[end] == QLatin1Char('+')))
        ++end;
    while (end < value.size() && value[end].isDigit() && value[end].unicode() < 0x80)
        ++end;
    return value.left(end).toLongLong();
}

double KanboxClient::parseTime(const QString &text)
{
    // For "2012-03-04T05:06:07Z", the T and the Z go and the first 19 characters parse as local
    // time. Shorter or malformed text gives 0.
    QString value = text;
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    value.remove(QLatin1Char('Z'));
    if (value.size() < 19)
        return 0;
    const QDateTime time = QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() ? double(time.toSecsSinceEpoch()) : 0;
}

bool KanboxClient::parseTokens(const QString &text, Tokens &tokens)
{
    // Values are cut between literal markers. expires_in is unquoted, so the text up to the next
    // quote is cut and leadingNumber keeps its digits: "expires_in\":3600,\"" yields 3600.
    tokens.access = cutString(text, QStringLiteral("access_token\":\""), QStringLiteral("\""));
    tokens.refresh = cutString(text, QStringLiteral("refresh_token\":\""), QStringLiteral("\""));
    tokens.expiresIn = leadingNumber(cutString(text, QStringLiteral("expires_in\":"), QStringLiteral("\"")));
    return !tokens.access.isEmpty();
}

bool KanboxClient::parseInfo(const QString &text, Info &out)
{
    out.email = cutString(text, QStringLiteral("\"email\":\""), QStringLiteral("\""));
    // Each number is cut up to the next comma or closing brace, and leadingNumber drops whatever
    // follows the digits.
    out.quota = leadingNumber(cutString(text, QStringLiteral("\"spaceQuota\":"), QStringLiteral(",")));
    out.used = leadingNumber(cutString(text, QStringLiteral("\"spaceUsed\":"), QStringLiteral("}")));
    return !out.email.isEmpty();
}

QString KanboxClient::statusOf(const QString &text)
{
    return cutString(text, QStringLiteral("\"status\":\""), QStringLiteral("\""));
}

QList<KanboxClient::Item> KanboxClient::parseListing(const QString &text, const QString &server)
{
    QList<Item> items;
    // Everything between "contents":[ and the first "]}" is the object list. The appended comma
    // makes the last object end in "}," like the others.
    QString list = cutString(text, QStringLiteral("\"contents\":["), QStringLiteral("]}"));
    if (list.isEmpty())
        return items;
    list += QStringLiteral(",");
    for (;;) {
        // pickString removes each matched object from list, so the loop ends once no "{...}," pair
        // remains.
        const QString entry = pickString(list, QStringLiteral("{"), QStringLiteral("},"));
        if (entry.isEmpty())
            break;
        // Escaped slashes are restored before decoding, and trailing slashes are trimmed, except
        // for a lone root "/".
        QString path = cutString(entry, QStringLiteral("\"fullPath\":\""), QStringLiteral("\""));
        path = codeToText(path.replace(QStringLiteral("\\/"), kSlash));
        while (path.size() > 1 && path.endsWith(kSlash))
            path.chop(1);
        // For "/a/b.txt" the name is "b.txt"; for the root "/" it is empty.
        const QString name = path.mid(path.lastIndexOf(kSlash) + 1);
        if (!path.startsWith(kSlash) || !EntryName::isAcceptable(name))
            continue;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(server, path);
        item->lastModify = parseTime(cutString(entry, QStringLiteral("\"modificationDate\":\""), QStringLiteral("\"")));
        const QString folder = cutString(entry, QStringLiteral("\"isFolder\":"), QStringLiteral(",")).trimmed();
        // isFolder is matched case-insensitively; any other value leaves the default type.
        if (folder.toLower() == QLatin1String("true"))
            item->type = fileInfoCell::kTypeFolder;
        item->size = long(leadingNumber(cutString(entry, QStringLiteral("\"fileSize\":"), QStringLiteral(","))));
        items.append(item);
    }
    return items;
}

// ---------------------------------------------------------------- marker texts

QString KanboxClient::cutString(const QString &text, const QString &start, const QString &end)
{
    return fileInfo::cutString(text, start, end);
}

// Like cutString, but also removes the whole match, markers included, from text. With "x{a},{b},"
// and markers "{" and "}," it returns "a" and leaves "x{b},". Any missing marker returns "" and
// leaves text unchanged.
QString KanboxClient::pickString(QString &text, const QString &start, const QString &end)
{
    if (start.isEmpty() || end.isEmpty())
        return QStringLiteral("");
    const qsizetype i = text.indexOf(start);
    if (i < 0)
        return QStringLiteral("");
    const qsizetype from = i + start.size();
    const qsizetype j = text.indexOf(end, from);
    if (j < 0)
        return QStringLiteral("");
    const QString value = text.mid(from, j - from);
    text.remove(i, j + end.size() - i);
    return value;
}

QString KanboxClient::codeToText(const QString &text)
{
    QString out = text;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = -1;
        for (qsizetype i = from; i + 6 <= out.size() && at < 0; ++i) {
            if (out[i] != QLatin1Char('\\') || (out[i + 1] != QLatin1Char('u') && out[i + 1] != QLatin1Char('U')))
                continue;
            bool hex = true;
            for (qsizetype k = i + 2; k < i + 6; ++k)
                hex = hex && out[k].unicode() < 0x80 && isxdigit(out[k].unicode());
            if (hex)
                at = i;
        }
        if (at < 0)
            return out;
        // Parsing in base 16 cannot fail here, because all four digits were checked above.
        out.replace(at, 6, QChar(char16_t(out.mid(at + 2, 4).toUShort(nullptr, 16))));
        // A backslash just before may now start an escape of its own.
        from = at > 0 ? at - 1 : 0;
    }
}

// ---------------------------------------------------------------- asynchronous requests

QNetworkReply *KanboxClient::get(const QUrl &url, const QString &accessToken, RequestAct note,
                                 std::shared_ptr<void> obj, int timeoutSeconds)
{
    // The reply is registered with its action and object before it is returned; the caller
    // connects its signals.
    QNetworkRequest request = CloudRequest::makeRequest(url, timeoutSeconds);
    request.setRawHeader(kAuthorization, kBearer.arg(accessToken).toLatin1());
    QNetworkReply *reply = m_manager->get(request);
    conAdd(reply, note, std::move(obj));
    return reply;
}

QNetworkReply *KanboxClient::post(const QUrl &url, const QString &accessToken, QIODevice *body, RequestAct note,
                                  std::shared_ptr<void> obj)
{
    // With a body, its size is sent as Content-Length and the device is reparented to the reply,
    // so it lives as long as the upload and is freed with it. Without a body, an empty post with
    // length 0 is sent.
    QNetworkRequest request = CloudRequest::makeRequest(url, 0);
    request.setRawHeader(kAuthorization, kBearer.arg(accessToken).toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply *reply;
    if (body) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        reply = m_manager->post(request, body);
        body->setParent(reply);
    } else {
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        reply = m_manager->post(request, QByteArray());
    }
    conAdd(reply, note, std::move(obj));
    return reply;
}
