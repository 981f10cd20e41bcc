#pragma once

#include <mutex>
#include <string>
#include <vector>

// One write lock a client holds (LOCK).
struct DavLock
{
    std::string token; // "urn:uuid:..."
    std::string root;  // the locked resource: canonical below the root, without a final "/"
    std::string href;  // its address as the client asked it
    std::string owner; // the client's owner element, as sent
    bool exclusive = true;
    bool infinite = false; // Depth: infinity (a folder and everything below it)
    int seconds = 0;
    long long expiresMs = 0; // steady clock
};

// The WebDAV write locks held while the server runs, each until its timeout. Keys are
// canonical paths below the root without a final "/" ("" is the root).
class DavLockTable
{
public:
    // The locks that reach key (its own, and a folder's above it of depth infinity); withParent:
    // also those of the folder it is in (a new or removed member changes it); withBelow: also
    // those of everything below it.
    [[nodiscard]] std::vector<DavLock> on(const std::string &key, bool withParent, bool withBelow);
    enum class Added { Taken, Conflict, Full };
    // Takes the lock unless one held overlaps it and either is exclusive (conflict: that one),
    // or the table is full.
    [[nodiscard]] Added add(const DavLock &lock, DavLock *conflict);
    // A held lock reaching key whose token is among tokens runs `seconds` from now; false when
    // there is none.
    [[nodiscard]] bool refresh(const std::string &key, const std::vector<std::string> &tokens, int seconds,
                               DavLock *refreshed);
    // Releases the lock of that token when it reaches key; false when there is none.
    [[nodiscard]] bool release(const std::string &key, const std::string &token);
    void forgetBelow(const std::string &key); // key's own locks and every one below it

    static bool covers(const DavLock &lock, const std::string &key);
    static bool isBelow(const std::string &key, const std::string &folder); // strictly below

private:
    void dropExpired(); // m_mutex held
    std::mutex m_mutex; // the workers take, check and release locks at the same time
    std::vector<DavLock> m_locks; // guarded by m_mutex
};
