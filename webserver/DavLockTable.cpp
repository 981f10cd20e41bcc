/*
 * Keeps the live WebDAV locks in one vector behind a mutex. Every public operation takes the
 * mutex, drops expired locks and then scans the vector in order. covers and isBelow decide reach
 * by comparing slash-separated key prefixes, with "" as the root.
 */
#include "webserver/DavLockTable.h"

#include "webserver/CHelpers.h"

#include <algorithm>

namespace {

constexpr size_t kLocksMaxCount = 4096; // every client together

std::string parentOf(const std::string &key)
{
    const size_t slash = key.rfind('/');
    // A top-level key such as "a" has the root "" as its parent.
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

} // namespace

bool DavLockTable::covers(const DavLock &lock, const std::string &key)
{
    if (lock.root == key)
        return true;
    // The added "/" lets an infinite lock on "a" reach "a/b" but not "ab"; an infinite lock on the
    // root "" reaches every key.
    return lock.infinite && (lock.root.empty() || key.rfind(lock.root + "/", 0) == 0);
}

bool DavLockTable::isBelow(const std::string &key, const std::string &folder)
{
    // A key is never below itself, and every key except "" lies below the root "".
    return key != folder && (folder.empty() || key.rfind(folder + "/", 0) == 0);
}

void DavLockTable::dropExpired()
{
    const long long now = nowMs();
    // Expiry is compared against the steady clock, and a lock that ends exactly now is already
    // dropped.
    m_locks.erase(std::remove_if(m_locks.begin(), m_locks.end(), [now](const DavLock &l) { return l.expiresMs <= now; }),
                  m_locks.end());
}

std::vector<DavLock> DavLockTable::on(const std::string &key, bool withParent, bool withBelow)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropExpired();
    std::vector<DavLock> found;
    const std::string parent = parentOf(key);
    for (const DavLock &lock : m_locks) {
        if (covers(lock, key) || (withParent && !key.empty() && lock.root == parent) ||
            (withBelow && isBelow(lock.root, key)))
            found.push_back(lock);
    }
    return found;
}

DavLockTable::Added DavLockTable::add(const DavLock &lock, DavLock *conflict)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropExpired();
    for (const DavLock &held : m_locks) {
        // A held lock below the new one only counts when the new one is infinite, and two shared
        // locks never conflict. The conflict is checked before the size cap, so a conflict is
        // reported even when the table is full.
        const bool overlaps = covers(held, lock.root) || (lock.infinite && isBelow(held.root, lock.root));
        if (overlaps && (held.exclusive || lock.exclusive)) {
            *conflict = held;
            return Added::Conflict;
        }
    }
    if (m_locks.size() >= kLocksMaxCount)
        return Added::Full;
    m_locks.push_back(lock);
    return Added::Taken;
}

bool DavLockTable::refresh(const std::string &key, const std::vector<std::string> &tokens, int seconds,
                           DavLock *refreshed)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropExpired();
    for (DavLock &held : m_locks) {
        // Only the first lock that matches is renewed.
        if (covers(held, key) && std::find(tokens.begin(), tokens.end(), held.token) != tokens.end()) {
            held.seconds = seconds;
            held.expiresMs = nowMs() + seconds * 1000LL;
            *refreshed = held;
            return true;
        }
    }
    return false;
}

bool DavLockTable::release(const std::string &key, const std::string &token)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropExpired();
    for (auto it = m_locks.begin(); it != m_locks.end(); ++it) {
        if (it->token == token && covers(*it, key)) {
            // The function returns straight after the erase, so the invalidated iterator is never
            // used again.
            m_locks.erase(it);
            return true;
        }
    }
    return false;
}

void DavLockTable::forgetBelow(const std::string &key)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_locks.erase(std::remove_if(m_locks.begin(), m_locks.end(),
                                 [&](const DavLock &l) { return l.root == key || isBelow(l.root, key); }),
                  m_locks.end());
}
