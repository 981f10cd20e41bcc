#include "webserver/RequestOrigin.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr char kHttpScheme[] = "http://";
constexpr char kDefaultPortSuffix[] = ":80";
constexpr int kAuthorityMax = 300;

// What Fetch Metadata may say of a request our own pages (or the user, typing) sent.
const char *const kOwnFetchSites[] = {"same-origin", "none"};

int isEmpty(const char *text)
{
    return !text || !text[0];
}

// "host[:port]" lower case, without the default port; 0 when it does not fit or holds no host.
int normalizeAuthority(const char *begin, size_t length, char *out, int capacity)
{
    if (length == 0 || length >= size_t(capacity))
        return 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = begin[i];
        if (c == '@' || c == ' ' || c == '\t' || c == '\\')
            return 0; // credentials or junk: not an address a browser sends
        out[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    out[length] = 0;
    const size_t suffix = strlen(kDefaultPortSuffix);
    if (length > suffix && strcmp(out + length - suffix, kDefaultPortSuffix) == 0)
        out[length - suffix] = 0;
    return 1;
}

} // namespace

int httpAuthority(const char *address, char *out, int capacity)
{
    out[0] = 0;
    const size_t schemeLength = strlen(kHttpScheme);
    if (isEmpty(address) || strncasecmp(address, kHttpScheme, schemeLength) != 0)
        return 0;
    const char *begin = address + schemeLength;
    const size_t length = strcspn(begin, "/?#");
    return normalizeAuthority(begin, length, out, capacity);
}

int isOwnOriginWrite(const char *ownAuthority, const char *origin, const char *referer,
                     const char *fetchSite)
{
    if (!isEmpty(fetchSite)) {
        int own = 0;
        for (const char *site : kOwnFetchSites)
            own |= strcasecmp(fetchSite, site) == 0 ? 1 : 0;
        if (!own)
            return 0;
    }
    // Origin first: a page may withhold its Referer, never its Origin on a form or fetch.
    const char *said = !isEmpty(origin) ? origin : referer;
    if (isEmpty(said))
        return 1;
    char own[kAuthorityMax];
    char theirs[kAuthorityMax];
    if (isEmpty(ownAuthority) || !normalizeAuthority(ownAuthority, strlen(ownAuthority), own, sizeof own))
        return 0;
    if (!httpAuthority(said, theirs, sizeof theirs))
        return 0;
    return strcmp(own, theirs) == 0 ? 1 : 0;
}
