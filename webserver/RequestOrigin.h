#pragma once

// Whether a request that changes something (a delete, an upload, a new folder, the password
// form) came from this server's own pages. A browser on a page of another port of the same host
// counts that page as the same site, so Sec-Fetch-Site alone does not tell: the Origin (or,
// without one, the Referer) must name this server's own scheme, host and port. A request that
// carries neither is a plain client such as curl, and passes unless Fetch Metadata says it came
// from another site.
// ownAuthority: "host[:port]" as this server is addressed (the Host value); the others are the
// request's header values, null or "" when absent. 1 allowed, 0 refused.
int isOwnOriginWrite(const char *ownAuthority, const char *origin, const char *referer,
                     const char *fetchSite);

// "host[:port]" of an "http://" address into out (capacity bytes), lower case, without ":80"
// and without any path. 0 when the text is no plain http address (another scheme, "null",
// credentials, nothing after the scheme).
int httpAuthority(const char *address, char *out, int capacity);
