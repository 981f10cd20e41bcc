// Which requests that change something count as coming from this server's own pages.
#include "webserver/RequestOrigin.h"

#include <gtest/gtest.h>

TEST(RequestOrigin, OnlyThisServersOwnSchemeHostAndPortMayWrite)
{
    struct Case
    {
        const char *own; // the Host value
        const char *origin;
        const char *referer;
        const char *site; // Sec-Fetch-Site
        int allowed;
    };
    const Case cases[] = {
        // Our own pages.
        {"127.0.0.1:8080", "http://127.0.0.1:8080", nullptr, "same-origin", 1},
        {"127.0.0.1:8080", nullptr, "http://127.0.0.1:8080/docs/index.html", "same-origin", 1},
        {"127.0.0.1:8080", "HTTP://127.0.0.1:8080", nullptr, nullptr, 1},
        {"127.0.0.1", "http://127.0.0.1", nullptr, nullptr, 1},
        {"127.0.0.1:80", "http://127.0.0.1", nullptr, nullptr, 1},
        {"127.0.0.1", "http://127.0.0.1:80", nullptr, nullptr, 1},
        {"MyPhone.local:8080", "http://myphone.local:8080", nullptr, nullptr, 1},
        {"[::1]:8080", "http://[::1]:8080", nullptr, nullptr, 1},
        {"127.0.0.1:8080", nullptr, "http://127.0.0.1:8080?x=1", nullptr, 1},
        // Plain clients, and the user typing the address.
        {"127.0.0.1:8080", nullptr, nullptr, nullptr, 1},
        {"127.0.0.1:8080", "", "", "", 1},
        {"127.0.0.1:8080", nullptr, nullptr, "none", 1},
        // Another port of the same host: the same site to a browser, another origin to us.
        {"127.0.0.1:8080", "http://127.0.0.1:9000", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "http://127.0.0.1:9000", nullptr, "same-site", 0},
        {"127.0.0.1:8080", nullptr, "http://127.0.0.1:9000/attack.html", nullptr, 0},
        {"127.0.0.1:8080", nullptr, nullptr, "same-site", 0},
        {"127.0.0.1:8080", nullptr, nullptr, "cross-site", 0},
        {"127.0.0.1", "http://127.0.0.1:8080", nullptr, nullptr, 0},
        // Other hosts, schemes and opaque origins.
        {"127.0.0.1:8080", "http://localhost:8080", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "https://127.0.0.1:8080", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "null", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "null", "http://127.0.0.1:8080/", nullptr, 0},
        {"127.0.0.1:8080", "http://127.0.0.1:8080.evil.example", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "http://evil@127.0.0.1:8080", nullptr, nullptr, 0},
        {"127.0.0.1:8080", "http://", nullptr, nullptr, 0},
        {"127.0.0.1:8080", nullptr, "file:///tmp/attack.html", nullptr, 0},
        // Fetch Metadata that says another site outweighs an address that looks like ours.
        {"127.0.0.1:8080", "http://127.0.0.1:8080", nullptr, "cross-site", 0},
        {"127.0.0.1:8080", "http://127.0.0.1:8080", nullptr, "same-site", 0},
        // The Origin is looked at before the Referer.
        {"127.0.0.1:8080", "http://127.0.0.1:9000", "http://127.0.0.1:8080/", nullptr, 0},
        {"", "http://127.0.0.1:8080", nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isOwnOriginWrite(c.own, c.origin, c.referer, c.site), c.allowed)
            << c.own << " origin " << (c.origin ? c.origin : "-") << " referer " << (c.referer ? c.referer : "-")
            << " site " << (c.site ? c.site : "-");
    }
}

TEST(RequestOrigin, AnAddressGivesItsAuthorityAlone)
{
    char out[300];
    EXPECT_EQ(httpAuthority("http://Host.Example:8080/a/b?c#d", out, sizeof out), 1);
    EXPECT_STREQ(out, "host.example:8080");
    EXPECT_EQ(httpAuthority("http://10.0.0.2:80/", out, sizeof out), 1);
    EXPECT_STREQ(out, "10.0.0.2");
    EXPECT_EQ(httpAuthority("ftp://10.0.0.2/", out, sizeof out), 0);
    EXPECT_EQ(httpAuthority("null", out, sizeof out), 0);
}
