#pragma once

#include "platform/Paths.h"
#include "webserver/HttpServer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DavServer;
class HtmlPage;
class QString;
struct archive;
struct stat;
class ZipSender;

constexpr int kPageWidth = 1000;
constexpr int kIconWidth = 90;
constexpr int kIconHeight = 90;
constexpr int kCellWidth = 110;
constexpr int kCellHeight = 110;
constexpr int kThumbWidth = 90;
constexpr int kThumbHeight = 90;
constexpr int kOldThumbSide = 80;
constexpr int kCellNameChars = 8;
constexpr int kCellPageSize = 100000;
constexpr char kFolderFilter[] = "*.*";
// A chunked upload's bytes so far (hidden and reserved like every upload being received).
constexpr char kPartialPrefix[] = ".marlow-upload-part-";
constexpr int kUploadTokenHex = 32;
constexpr long long kPartialLifetimeMs = 24LL * 3600 * 1000; // an abandoned one goes after this
// One whose token was handed out in this run goes after this long without a chunk.
constexpr long long kPartialIdleMs = 3600LL * 1000;
constexpr char kUploadCookie[] = "marlowUpload"; // the browser a chunked upload's token is bound to
constexpr int kUploadCookieHex = 32;
constexpr int kPartialsPerBrowser = 4; // unfinished chunked uploads at once
constexpr int kPartialsPerAddress = 8;
constexpr int kPartialsTotal = 32;
constexpr int kRenameAttempts = 16; // names taken between choosing and renaming
constexpr int kSearchResultsMax = 500; // entries one search page shows
// The multiple-file page names with this header the folder below the addressed one that a file
// (or a new folder) of a dropped or picked folder goes into: its path in the tree, "/" between
// the parts, percent-encoded UTF-8. A request without it acts in the addressed folder.
constexpr char kTreeFolderHeader[] = "X-Marlow-Folder";
constexpr int kLocksMax = 64; // folder depth that a password check looks at

// Names of the web pages' addresses, shared by the file layer and the application's server.
constexpr char kResourceFolder[] = "MAINRES/"; // the product's own pictures, scripts and pages
constexpr char kIndexName[] = "index";         // "index.html": a folder's page, the password form
constexpr char kRecvFileName[] = "recvfile";   // "recvfile.html": also the folder's page
constexpr char kHtmlExt[] = ".html";
constexpr char kPasswordField[] = "textfield";
constexpr char kPasswordPage[] = "getpassword.html";
constexpr char kParentEntry[] = "..";
constexpr int kListPageSize = 300000;

// Maps the web pages' requests onto the storage root: routes GETs (icons, deletion, bundle
// resources, folder pages, the password check), stores uploaded files under free names and
// builds the cell of one folder entry. The application-aware parts are the six virtual
// operations below, which httpServerEx supplies.
class HttpFileServer : public HttpServer
{
public:
    HttpFileServer();
    ~HttpFileServer() override;

    // --- virtual operations ---
    // Here: a plain listing page (".." and every entry, each through addItemCell), then close.
    virtual int listFolder(int socket, const char *folderPath, const char *filter);
    virtual void makeThumbnail(const char *path);                   // nothing
    virtual void deleteFile(const char *path); // removes it, and an image's two cached thumbnails
    virtual void folderPassword(const char *folder, char *out);     // out: kTextSize; "" here
    virtual int sendPasswordPage(int socket, int wrongPassword);    // bundle "getpassword.html"
    virtual int sendIcon(int socket, const char *path);             // 1, sends nothing
    // 1 when a delete of this path must be refused because a locked folder lies below it.
    virtual int holdsLockedFolder(const char *path);                // 0 here
    // The brake on password guessing: the ms this address must still wait before it may try
    // this locked folder's password, and the failures and successes that set it. None here.
    virtual long long passwordWaitMs(const char *address, const char *lockFolder);
    virtual void countFailure(const char *address, const char *lockFolder);
    virtual void clearFailures(const char *address, const char *lockFolder);

    // Answers a GET by the first route of getRoutes that takes it; 0 when none does (a file).
    int onGet(int socket, const char *folder, const char *name, const char *ext) override;
    // 1 for a folder page's address: the folder itself, or its "index" or "recvfile" page.
    static int isFolderPage(const char *name, const char *ext);
    int onPart(int socket, const char *folder, const char *name, const char *ext,
               const char *fieldName, const char *fileName, const char *terminator) override;
    void onPartEnd(int socket, int complete) override;
    // Removes the uploads a killed server left under their temporary names, anywhere below
    // the root (links are not followed), and chunked ones abandoned for a day.
    void prepareToServe() override;
    void housekeeping() override; // abandoned chunked uploads
    // Removes chunked uploads untouched for this long.
    void sweepPartials(long long olderThanMs);
    static long uploadChunkBytes(); // the setting uploadChunk, 8 MiB by default
    int onPostEnd(int socket, const char *folder, const char *name, const char *ext) override;
    // The page's script sends a small file as the body itself: POST ?act=put&name=<file name>.
    int wantsRawBody() override;
    void onRawBody(int socket, const char *folder, const char *name, const char *ext, long length) override;
    // Refuses (404) a POST into a folder that does not exist.
    int onPostBegin(int socket, const char *folder, const char *name, const char *ext) override;
    // 1 when the request reads one of the product's own files (a plain GET under "MAINRES/"),
    // which no storage folder of that name can hide or lock.
    int servesBundle(const char *folder, const char *method);
    // Refuses (403) every target that reaches Marlow's own data (a reserved name on its way).
    int checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                    const char *ext, const char *method) override;
    // Every POST, and the deletes and new folders asked as links (act=delete, act=mkdir).
    int changesSomething(const char *method) override;
    // A mounting client's requests (DavServer).
    int serveDav(int socket, const char *method) override;
    int takesChunkedBody(const char *method) override; // a mounting client's PUT

    // Appends the cell of one entry (a bare name within the listed folder) to a listing table;
    // every name is escaped for its place (URL, script string, attribute, text).
    void addItemCell(HtmlPage &table, const char *entryName, int isFolder);
    // Sends the bundle resource of that name; a missing one gets 404 and is closed.
    int sendBundleFile(int socket, const char *resourceName);
    // 1 when a folder (canonical, below the root, ending "/") is locked to the client of the
    // request being served: archives and searches leave it out.
    virtual int isClosedToClient(const char *relativeFolder); // 0 here
    // Streams the folder (relative, as asked) as a ZIP archive and closes the connection.
    int sendFolderZip(int socket, const char *folder);
    static void archiveName(const char *folder, char *out); // "<folder name>.zip"; kTextSize
    // An entry a search found: its path below the searched folder, and whether it is a folder.
    struct FoundEntry
    {
        std::string path;
        int isFolder;
    };
    // Makes a new folder at the free name for `wanted` (a full path); made: the path made.
    virtual int makeFolder(const char *wanted, char *made); // 1 / 0
    // The listing page of what a search found below a folder (full path).
    virtual int sendSearchPage(int socket, const char *folderPath, const std::vector<FoundEntry> &found);
    // The text of a folder cell's archive link.
    virtual std::string zipLinkText(); // "Download as ZIP" here

    // --- fields ---
    // The storage is also served as WebDAV (DavServer); the application's server turns it on.
    int davEnabled = 0;
    int pageWidth;
    int iconWidth;
    int iconHeight;
    int cellWidth;
    int cellHeight;
    int thumbWidth;
    int thumbHeight;

protected:
    // Locked folders from the root down to a canonical path below the root (RootPath),
    // outermost first.
    int lockedFolders(const char *canonical, char locks[][kTextSize], int capacity);

private:
    // What a GET asks for: its address split as the hooks get it, and rootPath + all of it.
    struct GetTarget
    {
        const char *folder;
        const char *name;
        const char *ext;
        const char *full;
    };
    // One GET route. With an act it answers that act of the query, and refuses (400) an address
    // it does not take; without one it answers every address it takes. A new route is one line
    // of getRoutes, in HttpFileServer.cpp.
    struct GetRoute
    {
        const char *act;                        // nullptr: an address, whatever its act
        int (*takes)(const char *folder, const char *name, const char *ext); // nullptr: every address
        void (*serve)(HttpFileServer &server, int socket, const GetTarget &target);
    };
    static const GetRoute getRoutes[];
    void sendFolderPage(int socket, const char *folder); // the password page when it is locked
    friend class DavServer;
    std::unique_ptr<DavServer> dav;
    void newFolderAndRedirect(int socket, const char *folder); // act=mkdir&name=
    void searchBelow(int socket, const char *folder);          // act=search&q=
    // The names in a folder (canonical, below the root) in name order, Marlow's own left out.
    std::vector<std::string> entriesBelow(const char *canonicalFolder);
    void findEntries(const char *canonicalFolder, const char *inResults, const QString &query,
                     std::vector<FoundEntry> &found, int depth);
    int partialPath(const char *folder, const char *token, std::string &out); // 1 / 0
    // The folder of a dropped tree that kTreeFolderHeader names below the addressed folder,
    // every part through the one name rule, into out (below the root, ending "/"); its folders
    // are made when missing if make is 1. out is "" when the request names none. 1; 0 refused
    // (answered): a path that climbs, reaches Marlow's own entries or a locked folder, or a
    // part that is a file or a link.
    int treeFolder(int socket, const char *folder, int make, std::string &out);
    // Where the upload being received goes: the tree's folder when the request named one.
    const char *uploadFolder(const char *folder);
    void sendResumeState(int socket, const char *folder); // act=resume: token and offset
    int beginChunk(int socket, const char *folder);       // act=chunk; 0 answered
    int receiveChunk(int socket, const char *fileName, const char *terminator);
    void endChunk(int socket, int complete);
    void answerChunk(int socket);
    // zipRoot: the canonical folder being zipped, which no link may lead out of.
    int addFolderToZip(struct archive *archive, const char *zipRoot, const char *canonicalFolder,
                       const char *inArchive, ZipSender &sender, int depth); // 1, or 0 when the archive broke
    // 1 when a folder on the way to a canonical path is locked to the client being served.
    int isBehindLock(const char *canonical);
    int addFileToZip(struct archive *archive, const char *full, const char *stored,
                     const struct stat &st, ZipSender &sender);
    // Where a delete of the target acts, into out (kTextSize): a link itself rather than what
    // it points to. 0 for the root, in whatever spelling.
    int deleteTarget(const char *folder, const char *name, const char *ext, char *out);
    void deleteAndRedirect(int socket, const char *folder, const char *name, const char *ext);
    // Picks the free name an upload is stored under into target (kTextSize). 1, or 0 when the
    // folder's path leaves no room for it.
    int freeUploadName(const char *folder, const char *fileName, char *target);
    // The temporary name an upload into folder is written under first (kTextSize).
    void temporaryUploadPath(const char *folder, char *out);
    // Checks the name a raw upload's query gives and fits it as a form's file name would be,
    // into out (kTextSize). 1; 0 refused (answered).
    int rawUploadName(int socket, char *out);
    // The upload received but not yet confirmed by what follows its part: it keeps its
    // temporary name until then, so a body that breaks off leaves nothing behind. One per
    // serving thread, with the last upload of the current form as stored.
    struct PendingUpload
    {
        int socket = 0;
        std::string temporary;
        std::string target;
        long long bytes = 0; // what the temporary file got
        int unnamed = -1;    // instead of `temporary`: a file with no name yet (O_TMPFILE)
    };
    // The chunk of a chunked upload being received (act=chunk).
    struct ChunkState
    {
        int active = 0;
        int received = 0;
        int done = 0;
        int failed = 0;
        long long offset = 0;
        long long total = 0;
        long long stored = 0;
        std::string partial;
        std::string folder;
        std::string fileName;
    };
    // Gives a received upload its free name (another one when that is taken meanwhile) and
    // notes it as the last stored. 1 / 0 (the temporary file removed).
    int commitUpload(int socket, const PendingUpload &upload);
    struct UploadState
    {
        PendingUpload pending;
        std::string rawName; // the checked name of the raw upload being received
        std::string tree;    // treeFolder of the POST being received, "" for none
        ChunkState chunk;
        std::string lastStoredName;
        long lastStoredSize = 0;
    };
    static UploadState &uploadState();
    // One entry's cell, written with the HtmlPage writers from texts already escaped.
    void writeCell(HtmlPage &cell, const char *link, const char *picture, const char *text,
                   const char *onclick, int isFolder);
    struct CellPieces
    {
        bool made = false;
        int key[4] = {0, 0, 0, 0};      // the sizes the pieces were made with
        std::vector<std::string> segments; // fixed text around the entry's texts
        std::vector<int> textOrder;            // which text follows each segment
    };
    const CellPieces &cellPieces(int isFolder);
    CellPieces cellCache[3]; // files, folders, the way up
    std::mutex cellMutex;    // the workers list folders at the same time

    // A chunked upload whose token was handed out: whose it is and what it may become.
    struct PartialUpload
    {
        std::string browser; // the upload cookie of the browser it was given to
        std::string address; // the client's address
        std::string path;    // the partial file
        long long size = 0;  // declared: the file never grows past it
        long long touchedMs = 0;
    };
    // 0 with the answer sent when the upload may not begin: too many unfinished ones for this
    // browser, this address or in all, or too little free space for what they still need.
    int registerPartial(int socket, const std::string &token, PartialUpload upload);
    void forgetIdlePartials(long long now); // partialsMutex held
    std::map<std::string, PartialUpload> partials; // by token
    std::mutex partialsMutex;                      // the workers hand out and check tokens at once
};
