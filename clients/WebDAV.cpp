// Long on purpose: the WebDAV client's requests and the one answer handler that turns each
// into its delegate call; the large transfers' connection is WebDavStreamReply.cpp.
#include "clients/WebDAV.h"

#include "catalog/fileInfoCell.h"
#include "clients/CloudRequest.h"
#include "clients/WebDavStreamReply.h"
#include "clients/XmlCursor.h"
#include "platform/EntryName.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>
#include <cstring>

// These texts pass through localizedString before reaching the delegate; the ones with %1 are
// filled in after localization.
const QString WebDAV::kMakeDirFailed = QStringLiteral("Failed to create directory");
const QString WebDAV::kUploadFailed = QStringLiteral("Failed to upload data");
const QString WebDAV::kListFailed = QStringLiteral("Failed to get data from listDir");
const QString WebDAV::kPathEmpty = QStringLiteral("Path length is zero");
const QString WebDAV::kPathNoSlash = QStringLiteral("Path must end with a /");
const QString WebDAV::kBadUrl = QStringLiteral("Failed to create URL, maybe the filename is invalid?");
const QString WebDAV::kNoDestination = QStringLiteral("The destination path is missing");
const QString WebDAV::kNoFile = QStringLiteral("That file does not exist");
const QString WebDAV::kUnreadable = QStringLiteral("Failed reading in file");
const QString WebDAV::kDownloadFailed = QStringLiteral("Failed to download data");
const QString WebDAV::kListTooLarge = QStringLiteral("The folder's list is larger than %1 MB: it was not read.");
const QString WebDAV::kTimedOut = QStringLiteral("The server did not answer within %1 seconds.");
const QString WebDAV::kNoConnection = QStringLiteral("Unable to connect to the server: %1");
const QString WebDAV::kCertificateRefused = QStringLiteral("The server's certificate could not be verified: %1");
const QString WebDAV::kAuthenticationFailed = QStringLiteral("The server refused the user name or password: %1");
// Asks for every property. Sent with Depth 1, the answer covers the folder and its direct
// children.
const QByteArray WebDAV::kPropfindBody = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>");

namespace {
const QString kDav = QStringLiteral("DAV:");
const QString kSlash = QStringLiteral("/");
const QByteArray kPropfind = QByteArrayLiteral("PROPFIND");
const QByteArray kMkcol = QByteArrayLiteral("MKCOL");
const QByteArray kDepth = QByteArrayLiteral("Depth");
const QByteArray kDepthOne = QByteArrayLiteral("1");
const QString kXmlType = QStringLiteral("application/xml");
// Only this status is accepted as a listing answer; even a 200 fails the listing.
constexpr int kMultiStatus = 207;
constexpr int kCreated = 201;
constexpr int kNoContent = 204;
constexpr int kUnauthorized = 401;
constexpr int kResultCapacity = 30;
// 4 << 20 is 4 MiB. At most this much waits in a download reply before onReadyRead drains it.
constexpr qint64 kDownloadBuffer = 4 << 20;

// Zero when no HTTP answer arrived, because the unset attribute converts to 0. Later code uses
// this to tell a connection failure from a server's refusal.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Code and reason together, for example "404 Not Found", appended to the delegate's failure texts.
QString statusLine(QNetworkReply *reply)
{
    return QStringLiteral("%1 %2").arg(statusOf(reply)).arg(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

// A download's body goes to a temporary file beside the target that takes the target's name
// only when complete, so a broken transfer leaves nothing. Unlike QSaveFile it does not sync
// the file to the disk first: a gigabyte would wait for the disk, where a browser or curl
// would not.
class WebDavPartFile
{
public:
    // QTemporaryFile replaces the XXXXXX with a unique text, so "a.mp4" is written as
    // "a.mp4.<unique>.part" in the same folder, and the final rename stays on one file system.
    explicit WebDavPartFile(const QString &target)
        : m_target(target), m_file(target + QStringLiteral(".XXXXXX.part"))
    {
    }
    // Destroyed without a commit, it deletes the partial file; after a successful commit, m_done
    // makes this do nothing.
    ~WebDavPartFile() { cancelWriting(); }

    // Creates the temporary file. A failure's text is kept for errorString, which the delegate
    // receives.
    bool open()
    {
        if (m_file.open())
            return true;
        m_error = m_file.errorString();
        return false;
    }
    // The socket hands on a few KiB at a time; one write(2) per block instead of per piece.
    qint64 write(const QByteArray &bytes)
    {
        m_pending += bytes;
        if (m_pending.size() >= kBlock && !writePending())
            return -1;
        return bytes.size();
    }
    QString fileName() const { return m_target; }
    // An error recorded by open, commit or the rename wins over whatever the file reports now.
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }
    // Order: write the rest of the buffer, flush, close, then rename. Any failure removes the
    // partial file and leaves the target untouched.
    bool commit()
    {
        if (!writePending() || !m_file.flush()) {
            m_error = m_file.errorString();
            cancelWriting();
            return false;
        }
        m_file.close();
        // rename(2) replaces a file that is already there, as QSaveFile did.
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            cancelWriting();
            return false;
        }
        // Once renamed, the temporary name must not be auto-removed. m_done also turns later
        // cancelWriting calls into no-ops.
        m_file.setAutoRemove(false);
        m_done = true;
        return true;
    }
    // The first call closes and deletes the partial file; later calls, including the destructor's,
    // return at once.
    void cancelWriting()
    {
        if (m_done)
            return;
        m_done = true;
        m_file.close();
        m_file.remove();
    }

private:
    static constexpr qsizetype kBlock = 1 << 20;

    // Any short write counts as a failure. The buffer is cleared either way, so a failed block is
    // never written again.
    bool writePending()
    {
        if (m_pending.isEmpty())
            return true;
        const bool written = m_file.write(m_pending) == m_pending.size();
        m_pending.clear();
        return written;
    }

    QString m_target;
    QTemporaryFile m_file;
    QByteArray m_pending;
    QString m_error;
    bool m_done = false;
};

// The manager is a child of this object, so Qt deletes it with the client. The TLS configuration
// is held by pointer and deleted in the destructor.
WebDAV::WebDAV(const QString &user, const QString &pass, QObject *parent)
    : netWebClientOBJC(parent),
      username(user),
      password(pass),
      m_manager(new QNetworkAccessManager(this)),
      m_ssl(new QSslConfiguration(CloudRequest::tlsConfiguration()))
{
    // Challenges for requests sent through the manager arrive at onAuthentication, which answers
    // each reply at most once.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &WebDAV::onAuthentication);
}

WebDAV::~WebDAV()
{
    // Downloads still running when the client goes away lose their partial files rather than
    // leaving fragments.
    for (const auto &file : std::as_const(m_downloads))
        file->cancelWriting();
    delete m_ssl;
}

void WebDAV::setDefaultPath(const QString &path)
{
    // Creates the folder and any missing parents; a folder that already exists is not an error.
    m_tempPath = path;
    QDir().mkpath(path);
}

// Every request address is this base followed by a path that starts with a slash.
QString WebDAV::buildURL() const
{
    return kURLTemplate + username;
}

// Only '/' and ':' and unreserved characters stay as they are. A name like "a b#1.txt" becomes
// "a%20b%231.txt", so '#' or '?' is never read as a fragment or query. A result without a scheme
// or host comes back invalid, and callers report kBadUrl.
QUrl WebDAV::makeURL(const QString &text)
{
    if (text.isEmpty())
        return QUrl();
    const QByteArray escaped = QUrl::toPercentEncoding(text, QByteArrayLiteral("/:"));
    QUrl url = QUrl::fromEncoded(escaped, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QUrl();
    return url;
}

// A timeout of 0 or less leaves the request's transfer timeout unset.
QNetworkRequest WebDAV::makeRequest(const QUrl &url, int timeoutSeconds) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(*m_ssl);
    if (timeoutSeconds > 0)
        request.setTransferTimeout(timeoutSeconds * 1000);
    // Redirects would carry the credentials elsewhere; WebDAV servers do not need them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Records the reply in the request table with its note and item, then routes its signals here.
// m_sent marks that the request left, which lets failureText tell a timeout after sending from a
// failure to connect.
QNetworkReply *WebDAV::start(QNetworkReply *reply, RequestAct note, const Item &item)
{
    conAdd(reply, note, item);
    connect(reply, &QNetworkReply::requestSent, this, [this, reply] { m_sent.insert(reply, true); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    return reply;
}

// User "bob" with password "pw" gives "Basic Ym9iOnB3". It is sent ahead of any challenge, and
// only on streamed transfers.
QByteArray WebDAV::basicCredentials() const
{
    return "Basic " + (username + QLatin1Char(':') + password).toUtf8().toBase64();
}

QString WebDAV::originOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

bool WebDAV::offersBasic(const QByteArray &challenges)
{
    // A scheme is a token at the start of a challenge (the text or what follows a comma) that
    // is not a parameter's name; quoted values are skipped, since a realm may hold any word.
    const QByteArray text = challenges.toLower();
    const QByteArrayView stops(" \t\r\n,=\"");
    bool atStart = true;
    // For example, 'Digest realm="basic", Basic realm="x"' yields true only at the second "basic".
    // The quoted one is skipped, and "realm" is followed by '=', so it counts as a parameter.
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            // A backslash skips the escaped character. The final increment steps past the closing
            // quote, or past the end when it is missing.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
            atStart = false;
        } else if (c == ',' || c == '\n') {
            atStart = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '=') {
            atStart = false; // a value follows
            ++i;
        } else {
            qsizetype end = i;
            while (end < text.size() && !stops.contains(text[end]))
                ++end;
            qsizetype after = end;
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
                ++after;
            const bool parameter = after < text.size() && text[after] == '=';
            if (atStart && !parameter && text.mid(i, end - i) == "basic")
                return true;
            if (!parameter)
                atStart = false;
            i = end;
        }
    }
    return false;
}

bool WebDAV::streams(const QUrl &url, qint64 size) const
{
    // Only to a server that asked for Basic, so the credentials go with the first byte; small
    // files keep the manager's shared connections.
    return size >= kStreamFrom && m_schemes.value(originOf(url)) == Scheme::Basic &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Small transfers, non-HTTP addresses and origins already classified start at once. Otherwise one
// HEAD probe runs first, and start is called from its finished handler, so the caller must not
// assume the request exists when this returns.
void WebDAV::whenSchemeKnown(const QUrl &url, qint64 size, const std::function<void()> &start)
{
    const QString origin = originOf(url);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (size < kStreamFrom || !web || m_schemes.value(origin) != Scheme::Unknown)
        return start();
    // Asked without credentials (and without the manager's remembered ones), the server names
    // the schemes it takes; the probe's own challenge is left unanswered.
    QNetworkRequest request = makeRequest(url, globalTimeout);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *probe = m_manager->head(request);
    m_probes.insert(probe, origin);
    connect(probe, &QNetworkReply::finished, this, [this, probe, origin, start] {
        m_probes.remove(probe);
        probe->deleteLater();
        const int status = statusOf(probe);
        // Only a 401 that offers Basic marks the origin Basic. Any other answer, including a
        // failed probe (status 0) or a success from a server that asks for no login, marks it
        // Other, and transfers then go through the manager.
        m_schemes[origin] =
            status == kUnauthorized && offersBasic(probe->rawHeader("WWW-Authenticate")) ? Scheme::Basic : Scheme::Other;
        start();
    });
}

// --- operations ---

void WebDAV::listDir(const QString &path)
{
    // Each check reports through the delegate and sends nothing; only a non-empty path ending in a
    // slash is requested.
    if (path.isEmpty()) {
        if (delegate)
            delegate->listDirFailed(localizedString(kPathEmpty));
        return;
    }
    if (!path.endsWith(kSlash)) {
        if (delegate)
            delegate->listDirFailed(localizedString(kPathNoSlash));
        return;
    }
    const QUrl url = makeURL(buildURL() + path);
    if (!url.isValid()) {
        if (delegate)
            delegate->listDirFailed(localizedString(kBadUrl));
        return;
    }
    // Set before sending, because getList and nameFromHref make names relative to it. A second
    // listDir issued before the first answer replaces it for both.
    curPath = path;
    QNetworkRequest request = makeRequest(url, globalTimeout);
    request.setRawHeader(kDepth, kDepthOne);
    request.setHeader(QNetworkRequest::ContentTypeHeader, kXmlType);
    start(m_manager->sendCustomRequest(request, kPropfind, kPropfindBody), kListDir);
}

void WebDAV::makeDir(const QString &path)
{
    const QUrl url = makeURL(buildURL() + path);
    if (!url.isValid()) {
        if (delegate)
            delegate->makeDirFailed(localizedString(kBadUrl));
        return;
    }
    // MKCOL with no body. onFinished counts only a 201 as success.
    start(m_manager->sendCustomRequest(makeRequest(url, globalTimeout), kMkcol), kMakeDir);
}

void WebDAV::deleteFile(const Item &item)
{
    // A folder is addressed as a collection, with its slash: a server with directory
    // redirects (Apache's mod_dir) answers the bare name with 301.
    const bool folder = item->type == fileInfoCell::kTypeFolder && !item->fullPath.endsWith(kSlash);
    const QUrl url = makeURL(buildURL() + item->fullPath + (folder ? kSlash : QString()));
    if (!url.isValid()) {
        if (delegate)
            delegate->deleteFileFailed(item, localizedString(kBadUrl));
        return;
    }
    start(m_manager->deleteResource(makeRequest(url, globalTimeout)), kDeleteFile, item);
}

void WebDAV::downloadFile(const Item &item, const QString &localPath)
{
    const QUrl url = makeURL(buildURL() + item->fullPath);
    if (!url.isValid()) {
        if (delegate)
            delegate->downloadFileFailed(item, localPath, localizedString(kBadUrl));
        return;
    }
    // The body goes to a temporary file beside the target, renamed to it only when complete.
    auto file = std::make_shared<WebDavPartFile>(localPath);
    if (!file->open()) {
        if (delegate)
            delegate->downloadFileFailed(item, localPath, file->errorString());
        return;
    }
    // The lambda holds the part file by shared pointer, so the file lives until the probe, if any,
    // has answered.
    whenSchemeKnown(url, item->size, [this, url, item, file, localPath] {
        QNetworkReply *reply = nullptr;
        if (streams(url, item->size)) {
            QNetworkRequest request = makeRequest(url, globalTimeout);
            // Streamed requests carry the credentials from the start. Manager requests get them
            // only after a 401, through onAuthentication.
            request.setRawHeader("Authorization", basicCredentials());
            reply = new WebDavStreamReply(QNetworkAccessManager::GetOperation, request, nullptr, 0, this);
        } else {
            reply = m_manager->get(makeRequest(url, globalTimeout));
        }
        // Bytes wait in the network thread, not here, when the disk is slower than the network.
        reply->setReadBufferSize(kDownloadBuffer);
        // onReadyRead writes into this part file; onFinished commits or discards it.
        m_downloads.insert(reply, file);
        start(reply, kDownloadFile, item);
        // Kept on the reply's table entry; onFinished and retryUnstreamed read it back.
        setDestPath(localPath, reply);
    });
}

void WebDAV::uploadFile(const Item &item, const QString &destination)
{
    if (destination.isEmpty()) {
        if (delegate)
            delegate->uploadFileFailed(item, localizedString(kNoDestination));
        return;
    }
    // Here fullPath is a local file path, unlike in downloadFile and deleteFile, where it is a
    // path on the server.
    if (!QFileInfo(item->fullPath).isFile()) {
        if (delegate)
            delegate->uploadFileFailed(item, localizedString(kNoFile));
        return;
    }
    auto file = std::make_shared<QFile>(item->fullPath);
    if (!file->open(QIODevice::ReadOnly)) {
        if (delegate)
            delegate->uploadFileFailed(item, localizedString(kUnreadable));
        return;
    }
    const QUrl url = makeURL(buildURL() + destination);
    if (!url.isValid()) {
        if (delegate)
            delegate->uploadFileFailed(item, localizedString(kBadUrl));
        return;
    }
    // The body streams from the file: a large video is never held in memory.
    whenSchemeKnown(url, file->size(), [this, url, item, file, destination] {
        QNetworkRequest request = makeRequest(url, 0);
        // A known length together with DoNotBufferUploadData lets the manager send from the file
        // as it reads, instead of copying the file into memory first.
        request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        QNetworkReply *reply = nullptr;
        if (streams(url, file->size())) {
            request.setRawHeader("Authorization", basicCredentials());
            reply = new WebDavStreamReply(QNetworkAccessManager::PutOperation, request, file.get(), file->size(), this);
        } else {
            reply = m_manager->put(request, file.get());
        }
        // The open QFile stays mapped to the reply while it is read; retryUnstreamed rewinds this
        // same file for a second attempt.
        m_uploads.insert(reply, file);
        start(reply, kUploadFile, item);
        setDestPath(destination, reply);
    });
}

// --- answers ---

void WebDAV::onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Left unanswered, the request fails with the server's 401: a wrong password is tried once.
    if (m_probes.contains(reply))
        return;
    // The first challenge for a reply inserts 0 here. A second challenge means the credentials
    // were refused, and an empty password is never offered.
    int &answered = m_challenges[reply];
    if (answered > 0 || password.isEmpty())
        return;
    ++answered;
    authenticator->setUser(username);
    authenticator->setPassword(password);
}

void WebDAV::onReadyRead(QNetworkReply *reply)
{
    const RequestAct note = getNoteByCon(reply);
    if (note == kListDir) {
        // Refused as it arrives: a huge answer is never held, nor written anywhere.
        const QByteArray *held = getDataByCon(reply);
        // After the refusal, whatever still arrives is read and dropped, so the reply does not
        // stall while the abort completes.
        if (m_tooLarge.value(reply))
            return void(reply->readAll());
        if (held && held->size() + reply->bytesAvailable() > kMaxListBytes) {
            m_tooLarge.insert(reply, true);
            clearDataByCon(reply);
            // The abort ends the reply with a cancel error; onFinished sees m_tooLarge and reports
            // kListTooLarge instead.
            reply->abort();
            return;
        }
    }
    if (note != kDownloadFile) {
        addData(reply->readAll(), reply);
        return;
    }
    const auto file = m_downloads.value(reply);
    auto *stream = qobject_cast<WebDavStreamReply *>(reply);
    // The body is drained even when it is discarded, so the read buffer never fills and stalls the
    // transfer.
    const QByteArray bytes = stream ? stream->takeBody() : reply->readAll();
    // An error page is not the file.
    if (!file || !isSuccess(statusOf(reply)))
        return;
    if (file->write(bytes) != bytes.size()) {
        systemLogf("WebDAV: writing %s failed: %s", qPrintable(file->fileName()), qPrintable(file->errorString()));
        // After the abort, onFinished sees the error with a success status, names it
        // kDownloadFailed with the status line, and removes the part file.
        reply->abort();
    }
}

WebDAV::Item WebDAV::itemOf(QNetworkReply *reply) const
{
    // The object stored by start is the item, cast back to its type.
    return std::static_pointer_cast<fileInfoCell>(getObjByCon(reply));
}

QString WebDAV::failureText(QNetworkReply *reply) const
{
    // With a 30-second timeout, a reply that never left reads "Unable to connect to the server:
    // The server did not answer within 30 seconds."; once sent, it reads only the timeout part.
    const bool reached = m_sent.value(reply) || statusOf(reply) != 0;
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Only the transfer timeout cancels a request that this client did not abort.
        if (reached)
            return localizedString(kTimedOut).arg(reply->request().transferTimeout() / 1000);
        return localizedString(kNoConnection).arg(localizedString(kTimedOut).arg(reply->request().transferTimeout() / 1000));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return localizedString(kNoConnection).arg(reply->errorString());
    case QNetworkReply::SslHandshakeFailedError:
        return localizedString(kCertificateRefused).arg(reply->errorString());
    case QNetworkReply::AuthenticationRequiredError:
        return localizedString(kAuthenticationFailed).arg(statusLine(reply));
    default:
        break;
    }
    // Catches 401 answers that Qt reported under another error.
    if (statusOf(reply) == kUnauthorized)
        return localizedString(kAuthenticationFailed).arg(statusLine(reply));
    return reply->errorString();
}

// A large transfer whose Basic credentials were refused goes again through the manager, which
// answers the server's own scheme; so does one whose connection broke without an answer (a
// server may hang up on a body it refuses). Its entry, file and target stay the same.
bool WebDAV::retryUnstreamed(QNetworkReply *reply)
{
    if (!qobject_cast<WebDavStreamReply *>(reply))
        return false;
    const int status = statusOf(reply);
    const QNetworkReply::NetworkError error = reply->error();
    // No HTTP answer came, and the error is not one a second attempt would meet again, nor the
    // cancel that an abort produces.
    const bool hungUp = status == 0 && error != QNetworkReply::SslHandshakeFailedError &&
                        error != QNetworkReply::OperationCanceledError && error != QNetworkReply::ConnectionRefusedError &&
                        error != QNetworkReply::HostNotFoundError && error != QNetworkReply::TimeoutError;
    // Refused Basic credentials where the server takes Basic: the password is wrong.
    const bool otherScheme = status == kUnauthorized && !offersBasic(reply->rawHeader("WWW-Authenticate"));
    if (!otherScheme && !hungUp)
        return false;
    const RequestAct note = getNoteByCon(reply);
    const auto upload = m_uploads.value(reply);
    const auto download = m_downloads.value(reply);
    // Only an upload or download whose file is still mapped can be sent again.
    if (!(note == kUploadFile && upload) && !(note == kDownloadFile && download))
        return false;
    // Later large transfers to this origin skip both streaming and the probe.
    m_schemes[originOf(reply->url())] = Scheme::Other;
    QNetworkRequest request = reply->request();
    // Clears the ahead-of-time Basic header, so the manager answers the server's challenge itself.
    request.setRawHeader("Authorization", QByteArray());
    QNetworkReply *again = nullptr;
    if (note == kUploadFile) {
        // The streamed attempt read part of the file. The second one starts from the first byte;
        // if the seek fails, onFinished reports the failure normally.
        if (!upload->seek(0))
            return false;
        again = m_manager->put(request, upload.get());
        m_uploads.insert(again, upload);
    } else {
        again = m_manager->get(request);
        again->setReadBufferSize(kDownloadBuffer);
        // No bytes reached the part file: onReadyRead writes only under a 2xx status, and this
        // path needs status 0 or 401.
        m_downloads.insert(again, download);
    }
    // Read before removeByCon drops the old entry.
    const Item item = itemOf(reply);
    const QString dest = getDestPathByCon(reply);
    m_uploads.remove(reply);
    m_downloads.remove(reply);
    m_challenges.remove(reply);
    m_sent.remove(reply);
    removeByCon(reply);
    reply->deleteLater();
    start(again, note, item);
    setDestPath(dest, again);
    return true;
}

void WebDAV::onFinished(QNetworkReply *reply)
{
    // A resent transfer is reported when its new reply finishes.
    if (retryUnstreamed(reply))
        return;
    const RequestAct note = getNoteByCon(reply);
    const Item item = itemOf(reply);
    const QString dest = getDestPathByCon(reply);
    const int status = statusOf(reply);
    // Only a failure with no HTTP answer counts here. An error status is judged by its number in
    // the branches below.
    const bool failed = reply->error() != QNetworkReply::NoError && status == 0;
    // Copied before removeByCon frees the table entry.
    const QByteArray body = getDataByCon(reply) ? *getDataByCon(reply) : QByteArray();
    const auto download = m_downloads.take(reply);
    const bool tooLarge = m_tooLarge.take(reply);
    const QString failure = failed ? failureText(reply) : QString();
    m_uploads.remove(reply);
    m_challenges.remove(reply);
    m_sent.remove(reply);
    removeByCon(reply);
    reply->deleteLater();
    if (note == RequestAct::None)
        return;
    // A 401 is reported the same way for every kind of request, and a download's part file is
    // removed.
    if (status == kUnauthorized || reply->error() == QNetworkReply::AuthenticationRequiredError) {
        const QString text = failureText(reply);
        if (download)
            download->cancelWriting();
        if (!delegate)
            return;
        if (note == kListDir)
            delegate->listDirFailed(text);
        else if (note == kMakeDir)
            delegate->makeDirFailed(text);
        else if (note == kUploadFile)
            delegate->uploadFileFailed(item, text);
        else if (note == kDownloadFile)
            delegate->downloadFileFailed(item, dest, text);
        else if (note == kDeleteFile)
            delegate->deleteFileFailed(item, text);
        return;
    }
    if (note == kListDir) {
        QList<Item> items;
        if (tooLarge)
            return delegate ? delegate->listDirFailed(localizedString(kListTooLarge).arg(kMaxListBytes >> 20)) : void();
        if (failed)
            return delegate ? delegate->listDirFailed(failure) : void();
        // A 207 whose body does not parse fails like any other status.
        if (status != kMultiStatus || !getList(body, items))
            return delegate ? delegate->listDirFailed(localizedString(kListFailed)) : void();
        if (delegate)
            delegate->listDirSuccess(items);
    } else if (note == kMakeDir) {
        if (!delegate)
            return;
        // Only a 201 counts as created; any other status reports kMakeDirFailed.
        if (status == kCreated)
            delegate->makeDirSuccess();
        else
            delegate->makeDirFailed(failed ? failure : localizedString(kMakeDirFailed));
    } else if (note == kDeleteFile) {
        if (!delegate)
            return;
        // Only a 204 counts; any other answer's status line is added to the failure text.
        if (status == kNoContent)
            delegate->deleteFileSuccess(item);
        else
            delegate->deleteFileFailed(item, failed ? failure
                                                    : localizedString(kDeleteFailed) +
                                                          QStringLiteral(" (%1)").arg(statusLine(reply)));
    } else if (note == kUploadFile) {
        if (!delegate)
            return;
        if (status == kCreated) {
            auto created = std::make_shared<fileInfoCell>();
            // The new item is built from the server and the destination path, not from the answer.
            created->initWithServer(server, dest);
            delegate->uploadFileSuccess(item, created);
        } else {
            delegate->uploadFileFailed(item, failed ? failure : localizedString(kUploadFailed));
        }
    } else if (note == kDownloadFile) {
        // A missing answer, then a reply error or non-2xx status, then a failed commit. The first
        // that applies becomes the reported error.
        QString error;
        if (failed)
            error = failure;
        else if (reply->error() != QNetworkReply::NoError || !isSuccess(status))
            error = localizedString(kDownloadFailed) + QStringLiteral(" (%1)").arg(statusLine(reply));
        if (download && error.isEmpty() && !download->commit())
            error = download->errorString();
        if (download && !error.isEmpty())
            download->cancelWriting();
        if (!delegate)
            return;
        // A download with no mapped part file cannot have saved anything, so it always fails.
        if (!download)
            delegate->downloadFileFailed(item, dest, localizedString(kDownloadFailed));
        else if (error.isEmpty())
            delegate->downloadFileSuccess(item, dest);
        else
            delegate->downloadFileFailed(item, dest, error);
    }
}

// --- the PROPFIND answer ---

QString WebDAV::nameFromHref(const QString &href) const
{
    const QString base = buildURL();
    QString rel;
    if (href.startsWith(base)) {
        rel = href.mid(base.size());
    } else {
        QString path = href;
        const qsizetype scheme = path.indexOf(QLatin1String("://"));
        if (scheme >= 0) {
            const qsizetype slash = path.indexOf(kSlash, scheme + 3);
            path = slash < 0 ? kSlash : path.mid(slash);
        }
        // The base URL's own path ("/dav/bob"); a server-relative href starts with it.
        const QString basePath = makeURL(base).path();
        if (!basePath.isEmpty() && path.startsWith(basePath))
            rel = path.mid(basePath.size());
        else
            rel = path.mid(username.size() + 1);
    }
    if (!rel.startsWith(curPath))
        return QString();
    return rel.mid(curPath.size());
}

bool WebDAV::getList(const QByteArray &body, QList<Item> &items)
{
    items.clear();
    items.reserve(kResultCapacity);
    // Parsed where it is: a copy on the disk would only be read straight back, and left behind.
    XmlCursor xml;
    if (!xml.loadText(body))
        return false;
    // An href naming the base address itself with a slash is skipped and never listed.
    const QString skipped = buildURL() + kSlash;
    // No response element means an empty folder, which still counts as success.
    if (!xml.enterNS(kDav, QStringLiteral("response")))
        return true;
    do {
        // Decoded as strict UTF-8; an href that is not valid UTF-8 is skipped rather than shown
        // with replacement characters.
        const QByteArray raw = QByteArray::fromPercentEncoding(xml.childTextNS(kDav, QStringLiteral("href")).toUtf8());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString href = utf8.decode(raw);
        if (utf8.hasError() || href == skipped)
            continue;
        QString name = nameFromHref(href);
        // Either a trailing slash or a collection resourcetype marks a folder.
        bool folder = name.endsWith(kSlash);
        if (folder)
            name.chop(1);
        if (!EntryName::isAcceptable(name))
            continue;
        QString modification, modified, length, lengthLp1;
        bool collection = false;
        // A response may hold several propstat blocks. Each property keeps the first non-empty
        // value found.
        if (xml.enterNS(kDav, QStringLiteral("propstat"))) {
            do {
                if (!xml.enterNS(kDav, QStringLiteral("prop")))
                    continue;
                if (modification.isEmpty())
                    modification = xml.childTextNS(kDav, QStringLiteral("modificationdate"));
                if (modified.isEmpty())
                    modified = xml.childTextNS(kDav, QStringLiteral("getlastmodified"));
                if (length.isEmpty())
                    length = xml.childTextNS(kDav, QStringLiteral("getcontentlength"));
                // Looked up by its literal prefixed name, for answers where the namespace lookup
                // finds nothing.
                if (lengthLp1.isEmpty())
                    lengthLp1 = xml.childText(QStringLiteral("lp1:getcontentlength"));
                if (xml.enterNS(kDav, QStringLiteral("resourcetype"))) {
                    // Leave is called only after a successful enter. The pairs must balance, or
                    // next() walks the wrong level.
                    collection = collection || xml.enterNS(kDav, QStringLiteral("collection"));
                    if (collection)
                        xml.leave();
                    xml.leave();
                }
                xml.leave();
            } while (xml.next());
            xml.leave();
        }
        folder = folder || collection;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer(server, curPath + name + (folder ? kSlash : QString()));
        // The ISO modificationdate wins. getlastmodified is the fallback when it is missing or
        // does not parse.
        item->lastModify = modification.isEmpty() ? parseHttpDate(modified) : parseModificationDate(modification);
        if (item->lastModify == 0 && !modified.isEmpty())
            item->lastModify = parseHttpDate(modified);
        if (length.trimmed().isEmpty())
            length = lengthLp1;
        // -1 marks an unknown size, for example a folder with no getcontentlength; text that is
        // not a number gives 0.
        item->size = length.trimmed().isEmpty() ? -1 : long(length.trimmed().toLongLong());
        items.append(item);
    } while (xml.next());
    return true;
}

double WebDAV::parseModificationDate(const QString &text)
{
    QString value = text.trimmed();
    const bool utc = value.endsWith(QLatin1Char('Z'));
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    // With 'T' and 'Z' gone, one format reads both forms. Fractional seconds or an offset such as
    // +02:00 fail to parse and give 0.
    value.remove(QLatin1Char('Z'));
    QDateTime time = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return 0;
    // A "Z" says the time is UTC; without it the device's zone is meant.
    if (utc)
        time.setTimeZone(QTimeZone::utc());
    return double(time.toSecsSinceEpoch());
}

namespace {
// "Sun, 06 Nov 1994 08:49:37 GMT", the form nearly every server sends, read without the
// locale's general parser (a listing has thousands); 0 when the text has another form.
double parseRfc1123(const QString &value)
{
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Fixed layout: 29 characters, day at 5, month at 8, year at 12, and time at 17 with colons at
    // 19 and 22.
    if (value.size() != 29 || value.at(3) != QLatin1Char(',') || !value.endsWith(QLatin1String(" GMT")))
        return 0;
    const QByteArray b = value.toLatin1();
    auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            if (b[i] < '0' || b[i] > '9')
                return -1;
            n = n * 10 + (b[i] - '0');
        }
        return n;
    };
    int month = -1;
    // Compared case-sensitively, so a month in capitals fails here and falls through to the locale
    // parser.
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(kMonths + 3 * m, b.constData() + 8, 3) == 0)
            month = m + 1;
    // Any non-digit makes a field -1, which rejects the whole text.
    const int day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
              second = number(23, 2);
    if (month < 0 || day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0 || b[16] != ' ' ||
        b[19] != ':' || b[22] != ':')
        return 0;
    // An impossible date, such as day 31 of a 30-day month, makes the time invalid and gives 0.
    const QDateTime time(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return time.isValid() ? double(time.toSecsSinceEpoch()) : 0;
}
} // namespace

double WebDAV::parseHttpDate(const QString &text)
{
    // The fast path's 0 means "not this form", so other forms go on to the general parser.
    if (const double fast = parseRfc1123(text.trimmed()); fast != 0)
        return fast;
    static const char *const formats[] = {
        "ddd, dd MMM yyyy HH:mm:ss 'GMT'", // RFC 1123
        "dddd, dd-MMM-yy HH:mm:ss 'GMT'",  // RFC 850
        "ddd MMM d HH:mm:ss yyyy",         // asctime
        "ddd, d MMM yyyy HH:mm:ss 'GMT'",
        "ddd, dd MMM yyyy HH:mm:ss 'UTC'",
    };
    // Simplifying collapses runs of whitespace, such as the double space some asctime texts put
    // before a one-digit day.
    const QString value = text.simplified();
    const QLocale c = QLocale::c();
    for (const char *format : formats) {
        QDateTime time = c.toDateTime(value, QString::fromLatin1(format));
        if (!time.isValid())
            continue;
        // Qt reads a two-digit year as 19yy, so "05" becomes 1905 and is moved to 2005.
        if (time.date().year() < 1970)
            time = time.addYears(100); // two-digit years of RFC 850
        // The parsed wall time is reinterpreted as UTC, not converted from the device's zone.
        time.setTimeZone(QTimeZone::utc());
        return double(time.toSecsSinceEpoch());
    }
    // 0 means that no known form matched; callers treat 0 as "no date".
    return 0;
}
