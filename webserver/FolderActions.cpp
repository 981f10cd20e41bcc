// New folders and name searches asked from a folder page (act=mkdir, act=search).
#include "webserver/HttpFileServer.h"

#include "platform/EntryName.h"
#include "platform/FolderListing.h"

#include "platform/Utf8.h"
#include "webserver/CHelpers.h"
#include "webserver/HtmlPage.h"
#include "webserver/MsgClass.h"
#include "webserver/WebPaths.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char kNameKey[] = "name";
constexpr char kQueryKey[] = "q";
constexpr char kRedirectFormat[] = "/%s";
constexpr char kBadFolderName[] = "This name cannot be a folder's name.";
constexpr char kNotMade[] = "The folder could not be made.";
// Each call lists one folder and returns once depth exceeds 32, so entries up to 33 levels below
// the searched folder are found.
constexpr int kSearchDepthMax = 32;
// Measured with strlen, so this is 200 bytes, fewer characters when they are multi-byte UTF-8.
constexpr size_t kSearchQueryMax = 200;

} // namespace

// made starts as wanted and is rewritten by uniqueName before mkdir, so callers report made, not
// wanted; the result is 1 only if mkdir succeeds.
int HttpFileServer::makeFolder(const char *wanted, char *made)
{
    copyText(made, kTextSize, wanted);
    uniqueName(made);
    return mkdir(made, 0755) == 0 ? 1 : 0;
}

void HttpFileServer::newFolderAndRedirect(int socket, const char *folder)
{
    // One entry of the folder shown, nothing more: a separator, a dot name or one of Marlow's
    // own names is refused before anything is looked at, so the answer tells nothing either.
    const char *asked = getQuery(kNameKey);
    const EntryName::Fault fault = asked ? EntryName::check(asked) : EntryName::Fault::Empty;
    // Every fault except TooLong answers 400, including a missing name (Empty); a too long name
    // goes on to storedFileName.
    if (fault != EntryName::Fault::None && fault != EntryName::Fault::TooLong) {
        refuse(socket, 400, "Bad_Request", kBadFolderName);
        return;
    }
    char name[kTextSize];
    storedFileName(asked, name);
    char folderPath[kTextSize];
    char canonical[kTextSize];
    struct stat st;
    // stat follows links, so a link to a folder is accepted; an unresolvable path or a non-folder
    // gives 404.
    if (!resolvePath(folder, folderPath, canonical) || stat(folderPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        refuse(socket, 404, "Not_Found");
        return;
    }
    // A folder of a dropped tree is made inside the tree's folder that the page names.
    std::string tree;
    // If treeFolder returns 0, nothing more is sent here; a non-empty tree replaces the folder the
    // new one goes into.
    if (!treeFolder(socket, folder, 1, tree))
        return;
    if (!tree.empty())
        copyText(canonical, sizeof canonical, tree.c_str());
    // wanted is twice kTextSize so n is the full length; a path of kTextSize - 16 bytes or more is
    // refused before being copied into made.
    char wanted[kTextSize * 2];
    const int n = snprintf(wanted, sizeof wanted, "%s%s%s", rootPath, canonical, name);
    char made[kTextSize];
    if (n >= kTextSize - 16 || !makeFolder(wanted, made)) {
        refuse(socket, 500, "Internal_Server_Error", kNotMade);
        return;
    }
    logPair(socket, "new folder", made);
    // The reported name is made's last part: a path ending /photos/New gives {"name":"New"}.
    if (rq().scriptRequest) {
        // The page's script carries the name the folder got to the files that go into it.
        const char *slash = strrchr(made, '/');
        sendJson(socket, "{\"name\":" + jsonText(slash ? slash + 1 : made) + "}");
        return;
    }
    char encodedFolder[kTextSize * 3];
    HtmlPage::escapeUrlPath(encodedFolder, sizeof encodedFolder, folder);
    char location[kTextSize * 4];
    snprintf(location, sizeof location, kRedirectFormat, encodedFolder);
    sendRedirect(socket, location);
}

// An empty list also comes back when rootPath plus the folder does not fit kTextSize.
std::vector<std::string> HttpFileServer::entriesBelow(const char *canonicalFolder)
{
    std::vector<std::string> names;
    char folderPath[kTextSize];
    if (snprintf(folderPath, sizeof folderPath, "%s%s", rootPath, canonicalFolder) >= int(sizeof folderPath))
        return names;
    for (FolderListing::Entry &entry : FolderListing::entries(folderPath)) {
        if (!EntryName::isOwnEntry(entry.name, false))
            names.push_back(std::move(entry.name));
    }
    return names;
}

// The walk stops at the depth bound or at kSearchResultsMax results, checked again before each
// entry. A link is judged by what it leads to, so a linked folder can match but is never descended
// into.
void HttpFileServer::findEntries(const char *canonicalFolder, const char *inResults, const QString &query,
                                 std::vector<FoundEntry> &found, int depth)
{
    if (depth > kSearchDepthMax || found.size() >= size_t(kSearchResultsMax))
        return;
    for (const std::string &name : entriesBelow(canonicalFolder)) {
        if (found.size() >= size_t(kSearchResultsMax))
            return;
        const std::string relative = std::string(canonicalFolder) + name;
        char full[kTextSize];
        char canonical[kTextSize];
        if (!resolvePath(relative.c_str(), full, canonical))
            continue; // a link that leads out
        struct stat st;
        if (lstat(full, &st) != 0)
            continue;
        const bool link = S_ISLNK(st.st_mode);
        if (link && stat(full, &st) != 0)
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        std::string below = canonical;
        if (isFolder && (below.empty() || below.back() != '/'))
            below += '/';
        // A folder locked to this browser is neither shown nor searched.
        if (isFolder && isClosedToClient(below.c_str()))
            continue;
        const std::string shown = std::string(inResults) + name;
        // Matching is a case-insensitive substring test on the UTF-8 name. shown is relative to
        // the searched folder: cat finds Cats, then Cats/cat.jpg.
        if (QString::fromUtf8(name.c_str()).contains(query, Qt::CaseInsensitive))
            found.push_back(FoundEntry{shown, isFolder ? 1 : 0});
        if (isFolder && !link)
            findEntries(below.c_str(), (shown + "/").c_str(), query, found, depth + 1);
    }
}

void HttpFileServer::searchBelow(int socket, const char *folder)
{
    const char *asked = getQuery(kQueryKey);
    char folderPath[kTextSize];
    char canonical[kTextSize];
    struct stat st;
    // The query is checked before the folder is looked at.
    if (!asked || !asked[0] || strlen(asked) > kSearchQueryMax || !isValidUtf8(asked)) {
        refuse(socket, 400, "Bad_Request");
        return;
    }
    if (!resolvePath(folder, folderPath, canonical) || stat(folderPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        refuse(socket, 404, "Not_Found");
        return;
    }
    std::vector<FoundEntry> found;
    findEntries(canonical, "", QString::fromUtf8(asked), found, 0);
    sendSearchPage(socket, folderPath, found);
}

// The parent entry comes first, then results in the order found, folders before their contents;
// the result is always 1.
int HttpFileServer::sendSearchPage(int socket, const char *folderPath, const std::vector<FoundEntry> &found)
{
    (void)folderPath;
    HtmlPage page("", kListPageSize);
    page.beginTable(0, pageWidth, -1, 0, 0, 0, kColorWhite, kColorWhite, nullptr, nullptr);
    addItemCell(page, kParentEntry, 1);
    for (const FoundEntry &entry : found)
        addItemCell(page, entry.path.c_str(), entry.isFolder);
    page.endTable();
    sendPage(socket, page);
    closeAnswered(socket);
    return 1;
}
