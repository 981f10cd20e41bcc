#pragma once

#include "webserver/HttpServer.h"

#include <string>
#include <vector>

class HtmlPage;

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
constexpr char kUploadTempPrefix[] = ".marlow-upload-"; // an upload is written under this name first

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

    int onGet(int socket, const char *folder, const char *name, const char *ext) override;
    int onPart(int socket, const char *folder, const char *name, const char *ext,
               const char *fieldName, const char *fileName, const char *terminator) override;
    int onPostEnd(int socket, const char *folder, const char *name, const char *ext) override;
    // Refuses (403) a POST that a page of another site sent, unless it is the password form.
    int onPostBegin(int socket, const char *folder, const char *name, const char *ext) override;

    // Appends the cell of one entry (a bare name within the listed folder) to a listing table;
    // every name is escaped for its place (URL, script string, attribute, text).
    void addItemCell(HtmlPage &table, const char *entryName, int isFolder);
    // Sends the bundle resource of that name; a missing one gets 404 and is closed.
    int sendBundleFile(int socket, const char *resourceName);
    // 1 when the browser marked the request as coming from another site (Sec-Fetch-Site).
    int isCrossSite();

    // --- fields ---
    int pageWidth;
    int iconWidth;
    int iconHeight;
    int cellWidth;
    int cellHeight;
    int thumbWidth;
    int thumbHeight;

private:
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
    CellPieces cellCache[2]; // files, folders
};
