/*
 * Builds the login, documents and spreadsheets URLs from host settings that can be overridden,
 * runs a synchronous form-encoded login that stores the returned token in authString, and adds
 * that token and the version header to requests built by feedRequest and getUrl. Whole logins are
 * serialized by m_loginLock. m_lock guards authString and serviceOnce, so other threads can read
 * the token or copy credentials while a login runs. The GFeed part reads one Atom entry through an
 * XmlCursor into its string fields and converts its updated stamp to seconds.
 */
#include "clients/GDataBaseClass.h"

#include "clients/CloudRequest.h"
#include "clients/XmlCursor.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>

// Settings keys that let each host and the source identifier be overridden; the unnamed constants
// below are the fallbacks handed to the lookups.
const QString GDataBaseClass::kLoginHostSetting = QStringLiteral("gdocsLoginHost");
const QString GDataBaseClass::kDocumentsHostSetting = QStringLiteral("gdocsDocumentsHost");
const QString GDataBaseClass::kSpreadsheetsHostSetting = QStringLiteral("gdocsSpreadsheetsHost");
const QString GDataBaseClass::kSourceSetting = QStringLiteral("gdocsSource");
// Untranslated message texts; login passes them through localizedString before returning them.
const QString GDataBaseClass::kUnableToConnect = QStringLiteral("Login failed! Unable to connect.");
const QString GDataBaseClass::kLoginRefused = QStringLiteral("Login failed! User name or password error.");

namespace {
const QString kLoginHost = QStringLiteral("www.google.com");
const QString kDocumentsHost = QStringLiteral("docs.google.com");
const QString kSpreadsheetsHost = QStringLiteral("spreadsheets.google.com");
const QString kSource = QStringLiteral("Marlow-Marlow-1.0");
const QString kLoginPath = QStringLiteral("/accounts/ClientLogin?session=1");
const QByteArray kAuthMarker = QByteArrayLiteral("Auth=");
const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kGd = QStringLiteral("http://schemas.google.com/g/2005");
const QString kPostRel = QStringLiteral("http://schemas.google.com/g/2005#post");
const QString kFeedRel = QStringLiteral("http://schemas.google.com/g/2005#feed");
const QString kParentRel = QStringLiteral("http://schemas.google.com/docs/2007#parent");
// The only status getUrl accepts as carrying a body.
constexpr int kOk = 200;

// Percent-encodes every byte outside the unreserved set, so "a&b=c" becomes "a%26b%3Dc".
QByteArray formValue(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}
} // namespace

// tempPath and workPath are fixed subfolders of the home directory. The network manager is not
// made here; manager() creates it on first use.
GDataBaseClass::GDataBaseClass(QObject *parent)
    : netWebClientOBJC(parent),
      tempPath(QStringLiteral("%1/tmp").arg(Paths::home())),
      workPath(QStringLiteral("%1/Documents").arg(Paths::home()))
{
}

// Built on each call from the login host setting, falling back to the built-in host, with the
// login path appended.
QString GDataBaseClass::loginUrl()
{
    return CloudRequest::hostUrl(kLoginHostSetting, kLoginHost) + kLoginPath;
}

QString GDataBaseClass::documentsUrl(const QString &path)
{
    return CloudRequest::hostUrl(kDocumentsHostSetting, kDocumentsHost) + path;
}

QString GDataBaseClass::spreadsheetsUrl(const QString &path)
{
    return CloudRequest::hostUrl(kSpreadsheetsHostSetting, kSpreadsheetsHost) + path;
}

QString GDataBaseClass::source()
{
    return Settings::value(kSourceSetting, kSource);
}

// Created lazily with this object as parent, so it is deleted together with the client.
QNetworkAccessManager *GDataBaseClass::manager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

// Username and password are copied directly, but the token is read under the source's m_lock
// because a login on another thread may be writing it. This gives each parsed entry the
// credentials to make its own authorized requests.
void GDataBaseClass::copyCredentials(const GDataBaseClass &from)
{
    username = from.username;
    password = from.password;
    std::lock_guard<std::mutex> locked(from.m_lock);
    authString = from.authString;
}

QByteArray GDataBaseClass::loginBody(const QString &user, const QString &pass, const QString &serviceCode)
{
    // The values are form-encoded: a password with "&" or "=" stays one value.
    return QByteArrayLiteral("accountType=HOSTED_OR_GOOGLE&Email=") + formValue(user) + QByteArrayLiteral("&Passwd=") +
           formValue(pass) + QByteArrayLiteral("&service=") + formValue(serviceCode) + QByteArrayLiteral("&source=") +
           formValue(source()) + QByteArrayLiteral("\r\n");
}

// Takes everything after the first "Auth=" to the end of the body. For a body "SID=x\nAuth=abc\n"
// the result is "abc". A body without the marker gives a null string, which login reads as a
// refusal.
QString GDataBaseClass::authFromAnswer(const QByteArray &answer)
{
    const qsizetype at = answer.indexOf(kAuthMarker);
    if (at < 0)
        return QString();
    QByteArray token = answer.mid(at + kAuthMarker.size());
    if (!token.isEmpty())
        token.chop(1); // the closing line feed
    return QString::fromUtf8(token);
}

// Stores the credentials first, so later parameterless logins reuse them.
QString GDataBaseClass::login(const QString &user, const QString &pass)
{
    username = user;
    password = pass;
    return login();
}

// Callers that must also build a request with the fresh token take m_loginLock themselves and call
// loginLocked instead.
QString GDataBaseClass::login()
{
    std::lock_guard<std::mutex> serial(m_loginLock);
    return loginLocked();
}

// Precondition: the caller holds m_loginLock.
QString GDataBaseClass::loginLocked()
{
    QString code;
    {
        std::lock_guard<std::mutex> locked(m_lock);
        // A one-shot service override is consumed here: it applies to exactly this login, and the
        // next login falls back to service. Reading and clearing it under m_lock keeps another
        // thread from using it twice.
        code = serviceOnce.isNull() ? service : serviceOnce;
        serviceOnce = QString();
    }
    const auto answer = CloudRequest::run(
        QByteArrayLiteral("POST"), QUrl(loginUrl()),
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}},
        loginBody(username, password, code), kTimeout);
    // When the request got no answer at all, the error text goes only to the log and the caller
    // gets the connect message.
    if (!answer.answered()) {
        systemLog(QStringLiteral("GDataBaseClass: ClientLogin got no answer: %1").arg(answer.error));
        return localizedString(kUnableToConnect);
    }
    const QString token = authFromAnswer(answer.body);
    // Any answer without an "Auth=" marker counts as a refusal, whatever its status, and the
    // previous token is kept.
    if (token.isNull()) {
        systemLog(QStringLiteral("GDataBaseClass: ClientLogin refused (HTTP %1)").arg(answer.status));
        return localizedString(kLoginRefused);
    }
    // The token is replaced only on success, and a null return string means success.
    std::lock_guard<std::mutex> locked(m_lock);
    authString = token;
    return QString();
}

// Built under m_lock because a login on another thread may be replacing authString. Before any
// login it yields the header with an empty token.
QString GDataBaseClass::authorization() const
{
    std::lock_guard<std::mutex> locked(m_lock);
    return QStringLiteral("GoogleLogin auth=%1").arg(authString);
}

// Sets the same headers as getUrl, but on a QNetworkRequest for the asynchronous transfers. The
// authorization is read at build time, so the request keeps that token even if a later login
// replaces it.
QNetworkRequest GDataBaseClass::feedRequest(const QUrl &url, int timeoutSeconds) const
{
    QNetworkRequest request = CloudRequest::makeRequest(url, timeoutSeconds);
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization().toUtf8());
    request.setRawHeader(QByteArrayLiteral("GData-Version"), ver.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

// Blocks the calling thread for up to kTimeout seconds.
QByteArray GDataBaseClass::getUrl(const QString &url)
{
    const auto answer = CloudRequest::run(
        QByteArrayLiteral("GET"), QUrl(url),
        {{QByteArrayLiteral("Authorization"), authorization().toUtf8()},
         {QByteArrayLiteral("GData-Version"), ver.toLatin1()},
         {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}},
        QByteArray(), kTimeout);
    if (debug_t)
        systemLog(QStringLiteral("GDataBaseClass: GET %1 -> %2, %3 bytes").arg(url).arg(answer.status).arg(answer.body.size()));
    // Any status but 200, including no answer at all, returns a null array, which callers test
    // with isNull.
    if (answer.status != kOk)
        return QByteArray();
    // A 200 answer with no body becomes an empty but non-null array, so it still reads as success.
    return answer.body.isNull() ? QByteArray("") : answer.body;
}

// Returns 1 only when the body was fetched, fully written and committed. QSaveFile discards its
// temporary file unless commit succeeds, so a failed write leaves an existing file untouched.
int GDataBaseClass::getUrl(const QString &url, const QString &file)
{
    const QByteArray body = getUrl(url);
    if (body.isNull())
        return 0;
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(body) == body.size() && out.commit() ? 1 : 0;
}

// ---------------------------------------------------------------- one entry

double GFeed::parseUpdated(const QString &text)
{
    // For "2011-05-02T10:20:30.123Z", the T becomes a space, the text is cut at the dot, and the
    // first 19 characters are parsed.
    QString value = text.trimmed();
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = value.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        value = value.left(dot);
    // Without a fraction the zone letter follows the seconds.
    value = value.left(19);
    // No time spec is given, so the text is read as local time; a malformed stamp returns -1, the
    // same value as an absent one.
    const QDateTime time = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() ? double(time.toSecsSinceEpoch()) : -1;
}

// Reads child elements of the entry the cursor stands on. Each enter is paired with leave, so the
// cursor is back on the entry for the next lookup and for the caller's next().
void GFeed::getInfoFromXml(XmlCursor &xml)
{
    title = xml.childTextNS(kAtom, QStringLiteral("title"));
    const QString resource = xml.childTextNS(kGd, QStringLiteral("resourceId"));
    // A resourceId like "document:abc" splits into resType "document" and resID "abc". Without a
    // colon, the whole text is the type and the ID is empty.
    const qsizetype colon = resource.indexOf(QLatin1Char(':'));
    resType = colon < 0 ? resource : resource.left(colon);
    resID = colon < 0 ? QStringLiteral("") : resource.mid(colon + 1);
    idUrl = xml.childTextNS(kAtom, QStringLiteral("id"));
    if (xml.enterNS(kAtom, QStringLiteral("content"))) {
        contentUrl = xml.attribute(QStringLiteral("src"));
        type = xml.attribute(QStringLiteral("type"));
        xml.leave();
    }
    if (xml.enterNS(kAtom, QStringLiteral("link"))) {
        // Link rels map to fields by index. found[] keeps the first link of each rel, so a later
        // duplicate never overwrites it. next() walks on from the first link.
        QString *const fields[] = {&selfUrl, &editUrl, &postUrl, &feedUrl, &parent};
        const QString rels[] = {QStringLiteral("self"), QStringLiteral("edit"), kPostRel, kFeedRel, kParentRel};
        bool found[5] = {};
        do {
            const QString rel = xml.attribute(QStringLiteral("rel"));
            for (int i = 0; i < 5; ++i) {
                if (!found[i] && rel == rels[i]) {
                    *fields[i] = xml.attribute(QStringLiteral("href"));
                    found[i] = true;
                }
            }
        } while (xml.next());
        xml.leave();
    }
    const QString updated = xml.childTextNS(kAtom, QStringLiteral("updated"));
    // An empty or missing updated element gives -1 directly, without parsing.
    editTime = updated.isEmpty() ? -1 : parseUpdated(updated);
}
