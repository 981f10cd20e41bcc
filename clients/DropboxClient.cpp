/*
 * Speaks Dropbox's version-2 HTTP interface. A session singleton holds the application credentials
 * and reads the hosts from settings. Each client posts RPC calls (a JSON body to the API host) and
 * content calls (a JSON argument in a header, a byte body to the content host) on its own manager.
 * finish gathers a reply's body and calls back with the status and the error. A 401 answer is also
 * reported to the session's delegate. Results go to the client's delegate, and they are dropped
 * when it is null.
 */
#include "clients/DropboxClient.h"

#include "clients/CloudRequest.h"
#include "platform/Settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimeZone>

// The key and secret are read once, when the session is made; the hosts are read again for every
// URL.
const QString DropboxSession::kAppKeySetting = QStringLiteral("dropboxAppKey");
const QString DropboxSession::kAppSecretSetting = QStringLiteral("dropboxAppSecret");
const QString DropboxSession::kApiHostSetting = QStringLiteral("dropboxApiHost");
const QString DropboxSession::kContentHostSetting = QStringLiteral("dropboxContentHost");

namespace {
const QString kApiHost = QStringLiteral("api.dropboxapi.com");
const QString kContentHost = QStringLiteral("content.dropboxapi.com");
const QByteArray kAuthorization = QByteArrayLiteral("Authorization");
const QByteArray kArg = QByteArrayLiteral("Dropbox-API-Arg");
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;

// An upload session's cursor: its id and the number of bytes the service has already received.
QVariantMap cursorOf(const QString &session, qint64 offset)
{
    return {{QStringLiteral("session_id"), session}, {QStringLiteral("offset"), offset}};
}
} // namespace

// ---------------------------------------------------------------- the session

DropboxSession::DropboxSession()
    : consumerKey(Settings::value(kAppKeySetting, QStringLiteral(""))),
      consumerSecret(Settings::value(kAppSecretSetting, QStringLiteral("")))
{
}

DropboxSession *DropboxSession::sharedSession()
{
    // Made on the first call and never deleted; C++ makes the static's first initialisation
    // thread-safe.
    static DropboxSession *shared = new DropboxSession();
    return shared;
}

QString DropboxSession::apiUrl(const QString &path) const
{
    // The host setting is read on each call, so a change applies to the next request.
    return CloudRequest::hostUrl(kApiHostSetting, kApiHost) + path;
}

QString DropboxSession::contentUrl(const QString &path) const
{
    return CloudRequest::hostUrl(kContentHostSetting, kContentHost) + path;
}

// ---------------------------------------------------------------- the client

struct DropboxRestClient::Upload {
    // Holds the open source for a single-request upload until the reply takes it over; session
    // uploads reopen the source for each chunk.
    std::unique_ptr<QFile> file;
    QString target;
    QString source;
    QString session;
    qint64 offset = 0;
    qint64 size = 0;
};

DropboxRestClient::DropboxRestClient(DropboxSession *session, const QString &token, QObject *parent)
    : QObject(parent), accessToken(token), m_session(session), m_manager(new QNetworkAccessManager(this))
{
}

DropboxRestClient::~DropboxRestClient() = default;

QString DropboxRestClient::apiPath(const QString &path)
{
    // Only trailing slashes go: "/Docs//" gives "/Docs", and "/" gives "", the root.
    QString out = path;
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

QByteArray DropboxRestClient::headerJson(const QVariantMap &value)
{
    // Header values must be ASCII.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value)).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x7f)
            out.append(char(c.unicode()));
        else
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
    }
    return out;
}

double DropboxRestClient::parseTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // An empty or malformed time gives 0.
    return time.isValid() ? double(time.toSecsSinceEpoch()) : 0;
}

DropboxError DropboxRestClient::errorOf(QNetworkReply *reply, const QByteArray &body)
{
    DropboxError error;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer, and the description is then Qt's network error text.
    error.network = status == 0;
    error.description = error.network ? reply->errorString() : QStringLiteral("HTTP %1").arg(status);
    if (error.network)
        return error;
    const QJsonDocument json = QJsonDocument::fromJson(body);
    // A JSON body with "error" supplies the detail and, when present, replaces "HTTP 409" with its
    // "error_summary".
    if (json.isObject() && json.object().contains(QStringLiteral("error"))) {
        const QJsonValue detail = json.object().value(QStringLiteral("error"));
        error.detail = detail.isObject() ? QVariant(detail.toObject().toVariantMap()) : detail.toVariant();
        const QString summary = json.object().value(QStringLiteral("error_summary")).toString();
        if (!summary.isEmpty())
            error.description = summary;
    } else if (!body.trimmed().isEmpty()) {
        // Argument errors come as plain text.
        error.detail = QString::fromUtf8(body.trimmed());
        error.description = error.detail.toString();
    }
    return error;
}

bool DropboxRestClient::refused(int status)
{
    // Only 401 counts as a refusal; the session delegate is told when it is set, and true is still
    // returned without one.
    if (status != kUnauthorized)
        return false;
    if (m_session->delegate)
        m_session->delegate->sessionDidReceiveAuthorizationFailure(m_session, this);
    return true;
}

QNetworkReply *DropboxRestClient::rpc(const QString &path, const QVariantMap &argument)
{
    QNetworkRequest request = CloudRequest::makeRequest(QUrl(m_session->apiUrl(path)), 0);
    request.setRawHeader(kAuthorization, QStringLiteral("Bearer %1").arg(accessToken).toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A call without an argument sends the JSON body "null", as get_current_account takes none.
    const QByteArray body = argument.isEmpty() ? QByteArrayLiteral("null")
                                               : QJsonDocument(QJsonObject::fromVariantMap(argument)).toJson(QJsonDocument::Compact);
    return m_manager->post(request, body);
}

QNetworkReply *DropboxRestClient::content(const QString &path, const QByteArray &argument, QIODevice *body, qint64 size)
{
    QNetworkRequest request = CloudRequest::makeRequest(QUrl(m_session->contentUrl(path)), 0);
    request.setRawHeader(kAuthorization, QStringLiteral("Bearer %1").arg(accessToken).toUtf8());
    request.setRawHeader(kArg, argument);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    // Content-Length comes from size, so the body device must deliver exactly that many bytes.
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    QNetworkReply *reply = body ? m_manager->post(request, body) : m_manager->post(request, QByteArray());
    if (body)
        body->setParent(reply);
    return reply;
}

void DropboxRestClient::finish(QNetworkReply *reply, std::function<void(int, const QByteArray &, const DropboxError &)> done)
{
    // The buffer is shared between both handlers, so chunks read on readyRead are not lost before
    // finished.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] { body->append(reply->readAll()); });
    // The handlers use the client as their context, so they stop running once the client is
    // destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, done] {
        body->append(reply->readAll());
        // Deletion is deferred, so the reply can still be read below.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        DropboxError error;
        if (status != kOk) {
            // Any status other than 200 builds an error, and a 401 also reaches the session
            // delegate before done runs.
            error = errorOf(reply, *body);
            refused(status);
        }
        done(status, *body, error);
    });
}

void DropboxRestClient::loginWithEmail(const QString &email, const QString &password)
{
    (void)email; // the token names the account
    // The token is stored before rpc builds the request, which reads it.
    accessToken = password;
    finish(rpc(QStringLiteral("/2/users/get_current_account"), {}), [this](int status, const QByteArray &, const DropboxError &error) {
        if (!delegate)
            return;
        if (status == kOk)
            delegate->restClientDidLogin(this);
        else
            delegate->restClientLoginFailed(this, error);
    });
}

void DropboxRestClient::loadMetadata(const QString &path)
{
    // One list is shared by every page of the listing, so the continue calls add to it.
    auto entries = std::make_shared<QList<DropboxMetadata>>();
    listPage(rpc(QStringLiteral("/2/files/list_folder"), {{QStringLiteral("path"), apiPath(path)}}), entries);
}

void DropboxRestClient::listPage(QNetworkReply *reply, std::shared_ptr<QList<DropboxMetadata>> entries)
{
    finish(reply, [this, entries](int status, const QByteArray &body, const DropboxError &error) {
        if (status != kOk) {
            if (delegate)
                delegate->restClientLoadMetadataFailed(this, error);
            return;
        }
        const QJsonObject page = QJsonDocument::fromJson(body).object();
        // Entries tagged "deleted" are left out. A failure on any page reports only the failure
        // and drops what was collected.
        for (const QJsonValue &value : page.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject entry = value.toObject();
            DropboxMetadata meta;
            meta.path = entry.value(QStringLiteral("path_display")).toString();
            meta.isDirectory = entry.value(QStringLiteral(".tag")).toString() == QLatin1String("folder");
            meta.lastModifiedDate = parseTime(entry.value(QStringLiteral("server_modified")).toString());
            // Folders have no size, which gives 0.
            meta.totalBytes = qint64(entry.value(QStringLiteral("size")).toDouble());
            if (entry.value(QStringLiteral(".tag")).toString() != QLatin1String("deleted"))
                entries->append(meta);
        }
        // When more pages remain, the cursor is posted to the continue call, and the delegate
        // hears only once, with all entries.
        if (page.value(QStringLiteral("has_more")).toBool()) {
            listPage(rpc(QStringLiteral("/2/files/list_folder/continue"),
                         {{QStringLiteral("cursor"), page.value(QStringLiteral("cursor")).toString()}}),
                     entries);
            return;
        }
        if (delegate)
            delegate->restClientLoadedMetadata(this, *entries);
    });
}

void DropboxRestClient::createFolder(const QString &path)
{
    // With autorename off, the service is not asked to pick another name.
    finish(rpc(QStringLiteral("/2/files/create_folder_v2"),
               {{QStringLiteral("path"), apiPath(path)}, {QStringLiteral("autorename"), false}}),
           [this](int status, const QByteArray &, const DropboxError &error) {
               if (!delegate)
                   return;
               if (status == kOk)
                   delegate->restClientCreatedFolder(this);
               else
                   delegate->restClientCreateFolderFailed(this, error);
           });
}

void DropboxRestClient::deletePath(const QString &path)
{
    // The delegate gets the path as given, not its apiPath form.
    finish(rpc(QStringLiteral("/2/files/delete_v2"), {{QStringLiteral("path"), apiPath(path)}}),
           [this, path](int status, const QByteArray &, const DropboxError &error) {
               if (!delegate)
                   return;
               if (status == kOk)
                   delegate->restClientDeletedPath(this, path);
               else
                   delegate->restClientDeletePathFailed(this, error);
           });
}

void DropboxRestClient::loadFile(const QString &path, const QString &intoPath)
{
    // QSaveFile writes beside intoPath and replaces it only on commit. An open failure is reported
    // without any request.
    auto file = std::make_shared<QSaveFile>(intoPath);
    if (!file->open(QIODevice::WriteOnly)) {
        DropboxError error;
        error.description = file->errorString();
        if (delegate)
            delegate->restClientLoadFileFailed(this, error);
        return;
    }
    QNetworkReply *reply = content(QStringLiteral("/2/files/download"),
                                   headerJson({{QStringLiteral("path"), apiPath(path)}}), nullptr, 0);
    auto errorBody = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, errorBody] {
        const QByteArray bytes = reply->readAll();
        // A body with a non-200 status is kept as error text and never written to the file. A
        // short write aborts the reply, which then finishes with an error.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != kOk)
            errorBody->append(bytes);
        else if (file->write(bytes) != bytes.size())
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Progress is reported only when the total size is known.
        if (delegate && total > 0)
            delegate->restClientLoadProgress(this, double(received) / double(total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, errorBody, intoPath] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        DropboxError error;
        // Both are needed: an aborted reply can still carry status 200.
        bool ok = status == kOk && reply->error() == QNetworkReply::NoError;
        if (ok && !file->commit()) {
            ok = false;
            error.description = file->errorString();
        }
        if (!ok) {
            // The partial download is discarded, so intoPath is left as it was.
            file->cancelWriting();
            // A commit failure keeps its own description; otherwise the error is built from the
            // reply.
            if (error.description.isEmpty())
                error = errorOf(reply, *errorBody);
            refused(status);
        }
        if (!delegate)
            return;
        if (ok)
            delegate->restClientLoadedFile(this, intoPath);
        else
            delegate->restClientLoadFileFailed(this, error);
    });
}

void DropboxRestClient::uploadFile(const QString &filename, const QString &toPath, const QString &fromPath)
{
    auto upload = std::make_shared<Upload>();
    upload->file = std::make_unique<QFile>(fromPath);
    upload->source = fromPath;
    // For example, toPath "/" and filename "a.txt" give "" + "/" + "a.txt" = "/a.txt".
    upload->target = apiPath(toPath) + QStringLiteral("/") + filename;
    if (!upload->file->open(QIODevice::ReadOnly)) {
        DropboxError error;
        error.description = upload->file->errorString();
        if (delegate)
            delegate->restClientUploadFileFailed(this, error);
        return;
    }
    upload->size = upload->file->size();
    const QVariantMap commit = {{QStringLiteral("path"), upload->target},
                                {QStringLiteral("mode"), QStringLiteral("add")},
                                {QStringLiteral("autorename"), false},
                                {QStringLiteral("mute"), false}};
    // Up to kUploadLimit (150 MiB) goes in one request; a larger file goes through an upload
    // session.
    if (upload->size <= kUploadLimit) {
        // The body streams from the file, which the reply then owns.
        QFile *body = upload->file.release();
        QNetworkReply *reply = content(QStringLiteral("/2/files/upload"), headerJson(commit), body, upload->size);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (delegate && total > 0)
                delegate->restClientUploadProgress(this, double(sent) / double(total));
        });
        finish(reply, [this, upload](int status, const QByteArray &body, const DropboxError &error) {
            uploadDone(upload, status, body, error);
        });
        return;
    }
    // The session starts empty; its id comes back in the body.
    finish(content(QStringLiteral("/2/files/upload_session/start"), headerJson({{QStringLiteral("close"), false}}),
                   nullptr, 0),
           [this, upload](int status, const QByteArray &body, const DropboxError &error) {
               if (status != kOk)
                   return uploadDone(upload, status, body, error);
               upload->session = QJsonDocument::fromJson(body).object().value(QStringLiteral("session_id")).toString();
               sessionStep(upload);
           });
}

void DropboxRestClient::sessionStep(std::shared_ptr<Upload> upload)
{
    // Once every byte is appended, finish commits at the full size. For example, a 200 MiB file
    // takes six 32 MiB appends and one 8 MiB append, then finish at offset 200 MiB.
    if (upload->offset >= upload->size) {
        const QVariantMap commit = {{QStringLiteral("path"), upload->target},
                                    {QStringLiteral("mode"), QStringLiteral("add")},
                                    {QStringLiteral("autorename"), false},
                                    {QStringLiteral("mute"), false}};
        const QVariantMap argument = {{QStringLiteral("cursor"), cursorOf(upload->session, upload->offset)},
                                      {QStringLiteral("commit"), commit}};
        finish(content(QStringLiteral("/2/files/upload_session/finish"), headerJson(argument), nullptr, 0),
               [this, upload](int status, const QByteArray &body, const DropboxError &error) {
                   uploadDone(upload, status, body, error);
               });
        return;
    }
    // One chunk at a time, read as it is sent.
    const qint64 length = std::min(kSessionChunk, upload->size - upload->offset);
    // Each chunk reads the source through a new QFile at the chunk's offset; the Slice owns it,
    // and the reply owns the Slice.
    auto *chunk = new QFile(upload->source);
    if (!chunk->open(QIODevice::ReadOnly) || !chunk->seek(upload->offset)) {
        DropboxError error;
        error.description = chunk->errorString();
        delete chunk;
        return uploadDone(upload, 0, QByteArray(), error);
    }
    // The device ends where the chunk ends.
    class Slice : public QIODevice
    {
    public:
        Slice(QFile *file, qint64 length) : m_file(file), m_left(length)
        {
            m_file->setParent(this);
            open(QIODevice::ReadOnly);
        }
        // Reports the chunk's length and not the file's, so the Content-Length and the stream
        // agree.
        qint64 size() const override { return m_length; }
        bool isSequential() const override { return true; }
        // The bytes left in the chunk, plus any bytes QIODevice already holds in its buffer.
        qint64 bytesAvailable() const override { return m_left + QIODevice::bytesAvailable(); }

    protected:
        qint64 readData(char *data, qint64 max) override
        {
            // Reading stops at the chunk's end, so no bytes of the next chunk are sent.
            if (m_left <= 0)
                return -1;
            const qint64 got = m_file->read(data, std::min(max, m_left));
            if (got > 0)
                m_left -= got;
            return got;
        }
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        QFile *m_file;
        qint64 m_left;
        // Members initialise in the order they are declared, and m_left comes first, so m_length
        // starts equal to the chunk's length.
        qint64 m_length = m_left;
    };
    auto *slice = new Slice(chunk, length);
    const QVariantMap argument = {{QStringLiteral("cursor"), cursorOf(upload->session, upload->offset)},
                                  {QStringLiteral("close"), false}};
    QNetworkReply *reply = content(QStringLiteral("/2/files/upload_session/append_v2"), headerJson(argument), slice, length);
    finish(reply, [this, upload, length](int status, const QByteArray &body, const DropboxError &error) {
        if (status != kOk)
            return uploadDone(upload, status, body, error);
        // The offset grows only after a 200 answer, so any failure ends the chain at that chunk.
        upload->offset += length;
        if (delegate && upload->size > 0)
            delegate->restClientUploadProgress(this, double(upload->offset) / double(upload->size));
        sessionStep(upload);
    });
}

// A status of 0 from a failed chunk open also ends up here and is reported as a failure with the
// file's error.
void DropboxRestClient::uploadDone(std::shared_ptr<Upload> upload, int status, const QByteArray &body,
                                   const DropboxError &error)
{
    if (!delegate)
        return;
    if (status != kOk)
        return delegate->restClientUploadFileFailed(this, error);
    const QString path = QJsonDocument::fromJson(body).object().value(QStringLiteral("path_display")).toString();
    // When the answer has no "path_display", the delegate gets the requested target path instead.
    delegate->restClientUploadedFile(this, path.isEmpty() ? upload->target : path, upload->source);
}
