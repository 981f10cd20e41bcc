#pragma once

#include "webserver/HttpFileServer.h"

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

constexpr int kPasswordPageSize = 100000;

// Unlocks of locked folders and the brake on password guessing.
constexpr char kUnlockCookie[] = "marlowUnlock";
constexpr int kUnlockTokenHex = 32;        // 128 random bits
constexpr int kUnlockSlots = 256;          // unlocked folders remembered while the server runs
constexpr int kDigestSize = 32;            // SHA-256
constexpr int kFailureSlots = 64;          // client addresses whose failures are counted
                                           // (each locked folder counts its own as well)
constexpr int kFreeFailures = 5;           // failures in a row before the delay starts
constexpr int kDefaultPasswordDelayMs = 1000; // first delay; doubles with each further failure
constexpr int kMaxPasswordDelayMs = 60000;
// Folder passwords read from the catalog are kept while the catalog's connection changes
// nothing, and never longer than this (a change by some other connection shows by then).
constexpr int kPasswordCacheMs = 1000;
constexpr size_t kPasswordCacheMax = 4096; // folders; all are forgotten past this

// One folder unlocked by one browser: its token and a digest of the password it was opened
// with, so that a changed password locks the folder again.
struct UnlockSlot
{
    char token[kUnlockTokenHex + 1];
    char folder[kTextSize];
    unsigned char digest[kDigestSize];
    long long created; // steady clock, ms; the oldest slot is reused when all are taken
};

// Password failures in a row from one client address.
struct FailureSlot
{
    char address[kConnAddressSize];
    int failures;
    long long lastFailure; // steady clock, ms
};

// The application's web server: chooses the storage root, turns notifications on and supplies
// the application-aware operations: the localized folder page from "mainList.html", thumbnails
// and deletion through the file item, folder passwords from the catalog, the password page
// from "getpassword.html" and file icons as JPEG. A folder password guards everything below
// the folder: a browser gets in with an HttpOnly cookie handed out for the right password.
class httpServerEx : public HttpFileServer
{
public:
    httpServerEx();
    ~httpServerEx() override;

    int listFolder(int socket, const char *folderPath, const char *filter) override;
    void makeThumbnail(const char *path) override;
    void deleteFile(const char *path) override;
    void folderPassword(const char *folder, char *out) override;
    int sendPasswordPage(int socket, int wrongPassword) override;
    int sendIcon(int socket, const char *path) override;
    int holdsLockedFolder(const char *path) override;
    int isClosedToClient(const char *relativeFolder) override;
    int makeFolder(const char *wanted, char *made) override;
    int sendSearchPage(int socket, const char *folderPath, const std::vector<FoundEntry> &found) override;
    std::string zipLinkText() override;

    int checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                    const char *ext, const char *method) override;
    int onPostEnd(int socket, const char *folder, const char *name, const char *ext) override;

    // Forgets every unlock; the delegate calls it when the server stopped, so a cookie is
    // good only while the server that issued it runs.
    void forgetUnlocks();

    // First delay of the password brake, in ms (tests shorten or lengthen it).
    int passwordDelayMs;

private:
    // The folder page from the template with these groups (folders, images, texts, videos,
    // audios, others) of entry names relative to the page; closes the connection.
    int sendListing(int socket, const std::vector<std::string> *groups);
    int isUnlocked(const char *lockFolder);
    // Unlocks the folder under a fresh token (never one the client chose); the unlocks the
    // client's current token held, if we issued it, move to the new token.
    void issueUnlock(const char *lockFolder, const char *password);
    void readCookieToken(char *out);
    int sendPasswordPageWithNote(int socket, const char *note);
    void heldField(int socket, const char *fieldName, char *out);

    // 0 when this address may try this folder now. An address's own failures slow it down;
    // a folder slows everyone down only when guessed at from kFreeFailures addresses or more
    // (rotating addresses gains nothing), so one stranger never keeps the owner out.
    long long passwordWaitMs(const char *address, const char *lockFolder) override;
    void countFailure(const char *address, const char *lockFolder) override;
    void clearFailures(const char *address, const char *lockFolder) override;
    long long delayAfter(int failures, long long lastFailure) const; // ms still to wait

    struct FolderFailures
    {
        int failures = 0; // from addresses that had not failed here before
        long long lastFailure = 0;
        std::set<std::string> addresses; // those addresses, at most kFailureSlots
    };
    std::vector<UnlockSlot> unlocks; // kUnlockSlots; server thread only
    FailureSlot failureTable[kFailureSlots];
    // Bounded by the locked folders that exist: only a folder with a password is counted.
    std::map<std::string, FolderFailures> folderFailures;
    // The token of the request being served on the calling thread.
    static char *currentToken();
    std::recursive_mutex unlockMutex; // unlocks and failures, shared by the workers

    // The passwords of the folders asked lately: every request looks at each folder on its way.
    struct CachedPassword
    {
        std::string password;
        long long catalogChanges = 0; // the catalog's change count when it was read
        long long readAt = 0;         // steady clock, ms
    };
    std::unordered_map<std::string, CachedPassword> passwordCache;
    std::mutex passwordCacheMutex;
};
