/*
 * Reads the documents and folders feeds synchronously into docList and folderList; listToCell
 * turns the entries under one parent into catalog items that carry their entry in serverInfo.
 * Downloads, uploads and deletes log in and build a request with the fresh token. They start it on
 * the shared network manager and register the reply with conAdd, along with the status that means
 * success in m_expected. onFinished later takes that bookkeeping back out and reports to the
 * delegate. A download streams into a QSaveFile held in m_downloads until it is committed or
 * discarded. Folder creation is a synchronous post.
 */
#include "clients/GDocumentsService.h"

#include "catalog/fileInfoCell.h"
#include "clients/CloudRequest.h"
#include "clients/XmlCursor.h"
#include "platform/EntryName.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

// Server name stamped on every item that listToCell makes.
const QString GDocumentsService::kItemServer = QStringLiteral("gdoc");
const QString GDocumentsService::kUploadFailed = QStringLiteral("Failed to upload data");
const QString GDocumentsService::kDownloadFailed = QStringLiteral("Failed to download data");

namespace {
const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kFull = QStringLiteral("/feeds/default/private/full");
const QString kFolders = QStringLiteral("/feeds/default/private/full/-/folder");
const QString kDocumentExport = QStringLiteral("/feeds/download/documents/Export?docID=%1&exportFormat=%2");
const QString kPresentationExport = QStringLiteral("/feeds/download/presentations/Export?docID=%1&exportFormat=%2");
const QString kSpreadsheetExport = QStringLiteral("/feeds/download/spreadsheets/Export?key=%1&exportFormat=%2");
const QString kSpreadsheet = QStringLiteral("spreadsheet");
const QString kDocument = QStringLiteral("document");
const QString kPresentation = QStringLiteral("presentation");
const QString kDrawing = QStringLiteral("drawing");
const QString kWise = QStringLiteral("wise");
const QString kPdf = QStringLiteral("pdf");
// Action tags stored with each reply, so onFinished knows which delegate calls to make.
constexpr RequestAct kDownload = RequestAct::DownloadFile;
constexpr RequestAct kUpload = RequestAct::UploadFile;
constexpr RequestAct kDelete = RequestAct::DeleteFile;
// Atom entry for a new folder; createFolder replaces %1 with the escaped name.
const QByteArray kFolderEntry = QByteArrayLiteral(
    "<?xml version='1.0' encoding='UTF-8'?><entry xmlns=\"http://www.w3.org/2005/Atom\">"
    "<category scheme=\"http://schemas.google.com/g/2005#kind\" term=\"http://schemas.google.com/docs/2007#folder\"/>"
    "<title>%1</title></entry>");
constexpr int kOk = 200;
constexpr int kCreated = 201;
constexpr int kNoContent = 204;

// toHtmlEscaped turns <, >, & and double quotes into entities, so the name "a<b" becomes "a&lt;b"
// inside the title element.
QString escapeXml(const QString &text)
{
    return text.toHtmlEscaped();
}
} // namespace

// Reserves room for kListCapacity entries; readList replaces the lists wholesale.
GDocumentsService::GDocumentsService(QObject *parent) : GDataBaseClass(parent)
{
    docList.reserve(kListCapacity);
    folderList.reserve(kListCapacity);
}

// Discards every download still in flight, so an interrupted transfer never replaces its target
// file.
GDocumentsService::~GDocumentsService()
{
    for (const auto &file : std::as_const(m_downloads))
        file->cancelWriting();
}

// Each entry becomes its own GDocumentsDoc holding a copy of this client's credentials and token.
// A feed that does not parse, or has no entry, gives an empty list.
QList<GDocumentsService::Doc> GDocumentsService::entriesOf(const QByteArray &feed) const
{
    QList<Doc> out;
    XmlCursor xml;
    if (!xml.loadText(feed) || !xml.enterNS(kAtom, QStringLiteral("entry")))
        return out;
    do {
        auto doc = std::make_shared<GDocumentsDoc>();
        doc->copyCredentials(*this);
        doc->getInfoFromXml(xml);
        out.append(doc);
    } while (xml.next());
    return out;
}

// ok becomes true only after a successful login, a 200 answer and a body that loads as XML. A
// refused login returns a null array.
QByteArray GDocumentsService::readFeed(const QString &url, bool *ok)
{
    *ok = false;
    if (!login().isNull())
        return QByteArray();
    const QByteArray feed = getUrl(url);
    if (feed.isNull())
        return feed;
    XmlCursor check;
    *ok = check.loadText(feed);
    return feed;
}

bool GDocumentsService::listDoc()
{
    return readList(documentsUrl(kFull), docList);
}

bool GDocumentsService::listFolder()
{
    return readList(documentsUrl(kFolders), folderList);
}

bool GDocumentsService::readList(const QString &url, QList<Doc> &list)
{
    bool ok = false;
    const QByteArray feed = readFeed(url, &ok);
    if (!ok)
        return false;
    list = entriesOf(feed);
    return true;
}

// listFolder runs only if listDoc succeeded, and each of them logs in again on its own.
int GDocumentsService::listAll()
{
    return listDoc() && listFolder() ? 1 : 0;
}

// Folders are added before documents, which puts folders first. An entry joins only when its
// parent link equals the requested folder URL and its title is an acceptable name.
bool GDocumentsService::listToCell(QList<Item> &items, const QString &folder)
{
    items.clear();
    if (!listAll())
        return false;
    // A null folder means the root. It is mapped to "" because entries without a parent link keep
    // their default empty parent.
    const QString wanted = folder.isNull() ? QStringLiteral("") : folder;
    auto add = [&](const Doc &doc, bool isFolder) {
        if (doc->parent != wanted || !EntryName::isAcceptable(doc->title))
            return;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithServer_url_name(kItemServer, doc->selfUrl, doc->title);
        item->fullName = doc->title;
        item->lastModify = doc->editTime;
        if (isFolder)
            item->type = fileInfoCell::kTypeFolder;
        else
            item->typeFromMiniType(doc->type);
        item->miniType = isFolder ? QStringLiteral("") : doc->type;
        // The shared entry travels inside the item, so docOf can later recover resType, resID and
        // the URLs for transfers.
        item->serverInfo = QVariant::fromValue(doc);
        items.append(item);
    };
    for (const Doc &doc : std::as_const(folderList))
        add(doc, true);
    for (const Doc &doc : std::as_const(docList))
        add(doc, false);
    return true;
}

// A null item, or one whose serverInfo holds no entry, gives a null Doc.
GDocumentsService::Doc GDocumentsService::docOf(const Item &item)
{
    return item ? item->serverInfo.value<Doc>() : Doc();
}

QString GDocumentsService::exportFormat(const QString &resType)
{
    if (resType == kSpreadsheet)
        return QStringLiteral("xls");
    if (resType == kDocument)
        return QStringLiteral("doc");
    if (resType == kPresentation)
        return QStringLiteral("ppt");
    return QString();
}

// A spreadsheet titled "Budget" gives "Budget.xls" and a drawing "Sketch" gives "Sketch.png"; any
// other type keeps the item's fullName. The item must not be null, because the fallback reads
// item->fullName.
QString GDocumentsService::downloadName(const Item &item)
{
    const Doc doc = docOf(item);
    const QString type = doc ? doc->resType : QString();
    const QString base = doc ? doc->title : item->fullName;
    const QString format = exportFormat(type);
    if (!format.isEmpty())
        return base + QLatin1Char('.') + format;
    if (type == kDrawing)
        return base + QStringLiteral(".png");
    return item->fullName;
}

// ---------------------------------------------------------------- transfers

void GDocumentsService::downloadFile(const Item &item, const QString &localPath)
{
    // The format the local name promises: a spreadsheet saved as .xls is an .xls.
    const Doc doc = docOf(item);
    downloadFile(item, localPath, exportFormat(doc ? doc->resType : QString()));
}

// Exportable types get an export URL built from resID and the format, with pdf when none is given.
// Any other entry is fetched from its content URL. Without a URL, or if the local file cannot be
// opened, the delegate hears of the failure and no request starts.
void GDocumentsService::downloadFile(const Item &item, const QString &localPath, const QString &format)
{
    const Doc doc = docOf(item);
    const QString type = doc ? doc->resType : QString();
    const QString fmt = format.isEmpty() ? kPdf : format;
    QString url;
    if (type == kSpreadsheet)
        url = spreadsheetsUrl(kSpreadsheetExport.arg(doc->resID, fmt));
    else if (type == kDocument)
        url = documentsUrl(kDocumentExport.arg(doc->resID, fmt));
    else if (type == kPresentation)
        url = documentsUrl(kPresentationExport.arg(doc->resID, fmt));
    else if (doc)
        url = doc->contentUrl;
    auto file = std::make_shared<QSaveFile>(localPath);
    if (url.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        if (delegate)
            delegate->downloadFileFailed(item, localPath, localizedString(kDownloadFailed));
        return;
    }
    QNetworkRequest request;
    {
        // The login and the request build share one hold of m_loginLock, so the request carries
        // the token this very login fetched. Spreadsheets log in with the one-shot "wise" service.
        std::lock_guard<std::mutex> serial(m_loginLock);
        if (type == kSpreadsheet)
            serviceOnce = kWise;
        const QString refused = loginLocked();
        if (!refused.isNull()) {
            // Discards the opened save file, so nothing replaces the target.
            file->cancelWriting();
            if (delegate)
                delegate->downloadFileFailed(item, localPath, refused);
            return;
        }
        request = feedRequest(QUrl(url), kTimeout);
    }
    // From here on, conAdd records the action and item, setDestPath the target, m_downloads the
    // open file and m_expected the success status. onFinished takes all of these back.
    QNetworkReply *reply = manager()->get(request);
    conAdd(reply, kDownload, item);
    setDestPath(localPath, reply);
    m_downloads.insert(reply, file);
    m_expected.insert(reply, kOk);
    // Writes each chunk as it arrives, but only while the status is 200, so an error page never
    // lands in the file. A short write aborts the reply, which then finishes with an error.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray bytes = reply->readAll();
        const auto out = m_downloads.value(reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (out && status == kOk && out->write(bytes) != bytes.size())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

// The QFile is created on the heap. Once posted, it is parented to the reply, so it is freed with
// the reply; on an early failure it is deleted here.
void GDocumentsService::uploadFile(const Item &local, const QString &mediaType, const Doc &folder,
                                   const QString &filename)
{
    auto *file = new QFile(local->fullPath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        if (delegate)
            delegate->uploadFileFailed(local, localizedString(kUploadFailed));
        return;
    }
    const QString refused = login();
    if (!refused.isNull()) {
        delete file;
        if (delegate)
            delegate->uploadFileFailed(local, refused);
        return;
    }
    // Posts into the folder's content URL, or into the documents feed for the root; the Slug
    // header carries the percent-encoded filename.
    const QString url = folder ? folder->contentUrl : documentsUrl(kFull);
    QNetworkRequest request = feedRequest(QUrl(url), kTimeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, mediaType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    request.setRawHeader(QByteArrayLiteral("Slug"), QUrl::toPercentEncoding(filename));
    QNetworkReply *reply = manager()->post(request, file);
    file->setParent(reply);
    conAdd(reply, kUpload, local);
    m_expected.insert(reply, kCreated);
    // Answer bytes go to the base's addData; onFinished judges success only by status 201.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { addData(reply->readAll(), reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

// A null entry and a refused login both fail through the delegate: with the login's text when it
// was refused, else with the generic delete text.
void GDocumentsService::deleteFile(const Item &item)
{
    const Doc doc = docOf(item);
    const QString refused = login();
    if (!doc || !refused.isNull()) {
        if (delegate)
            delegate->deleteFileFailed(item, refused.isNull() ? localizedString(kDeleteFailed) : refused);
        return;
    }
    QNetworkRequest request = feedRequest(QUrl(doc->editUrl), kTimeout);
    // If-Match "*" asks for the delete whatever version the server holds.
    request.setRawHeader(QByteArrayLiteral("If-Match"), QByteArrayLiteral("*"));
    QNetworkReply *reply = manager()->deleteResource(request);
    conAdd(reply, kDelete, item);
    m_expected.insert(reply, kNoContent);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

// Blocks for up to kTimeout seconds. Returns false for a refused login or for any status but 201.
bool GDocumentsService::createFolder(const QString &name, const Doc &folder)
{
    if (!login().isNull())
        return false;
    const QString url = folder ? folder->contentUrl : documentsUrl(kFull);
    // The name is escaped: it is text inside the entry, never markup.
    QByteArray body = kFolderEntry;
    // Only the %1 in the title is replaced; the UTF-8 bytes match the encoding the template
    // declares.
    body.replace("%1", escapeXml(name).toUtf8());
    const auto answer = CloudRequest::run(
        QByteArrayLiteral("POST"), QUrl(url),
        {{QByteArrayLiteral("Authorization"), authorization().toUtf8()},
         {QByteArrayLiteral("GData-Version"), ver.toLatin1()},
         {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/atom+xml")}},
        body, kTimeout);
    return answer.status == kCreated;
}

// All bookkeeping for the reply is read and removed before the delegate is called. The reply is
// only scheduled for deletion, so reply->error() below is still valid.
void GDocumentsService::onFinished(QNetworkReply *reply)
{
    const RequestAct note = getNoteByCon(reply);
    const Item item = std::static_pointer_cast<fileInfoCell>(getObjByCon(reply));
    const QString dest = getDestPathByCon(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int expected = m_expected.take(reply);
    const auto download = m_downloads.take(reply);
    // Status 0 means no HTTP answer arrived; the network error text then becomes the message.
    const bool answered = status != 0;
    const QString error = answered ? QString() : reply->errorString();
    removeByCon(reply);
    reply->deleteLater();
    if (note == kDownload) {
        QString failure = error;
        // The failure is chosen in order: the network error text, then a wrong status or reply
        // error, then a failed commit. Only with none of these is the file renamed into place.
        if (failure.isEmpty() && (status != expected || reply->error() != QNetworkReply::NoError))
            failure = localizedString(kDownloadFailed) + QStringLiteral(" (HTTP %1)").arg(status);
        if (failure.isEmpty() && download && !download->commit())
            failure = download->errorString();
        // Any failure discards the partial file, so the destination keeps its previous content.
        if (!failure.isEmpty() && download)
            download->cancelWriting();
        if (!delegate)
            return;
        if (failure.isEmpty())
            delegate->downloadFileSuccess(item, dest);
        else
            delegate->downloadFileFailed(item, dest, failure);
    } else if (note == kUpload) {
        if (!delegate)
            return;
        if (status == expected)
            delegate->uploadFileSuccess(item, item);
        else
            delegate->uploadFileFailed(item, answered ? localizedString(kUploadFailed) : error);
    } else if (note == kDelete) {
        if (!delegate)
            return;
        if (status == expected)
            delegate->deleteFileSuccess(item);
        else
            delegate->deleteFileFailed(item, answered ? localizedString(kDeleteFailed) + QStringLiteral(" (HTTP %1)").arg(status)
                                                      : error);
    }
}
