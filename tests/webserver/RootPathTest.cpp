// Where a request path leads below the root, over a small tree with links in and out, a file
// with more below it and parts that do not exist.
#include "webserver/HttpServer.h"
#include "webserver/RootPath.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The relative path passed to resolve, whether it should count as inside, and its expected
// canonical form relative to the real root.
struct Case
{
    const char *relative;
    int inside;
    const char *canonical;
};

class RootPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = scratch.path().toStdString() + "/";
        root = base + "root/";
        // root holds a/b and a/f.txt, and outside/secret lies beside it. Links: in points to a
        // (absolute), a/rel to b (relative), out to outside, a/leak to the secret, and dangling to
        // a missing a/gone. rootlink, beside root, points to root.
        std::filesystem::create_directories(root + "a/b");
        std::filesystem::create_directories(base + "outside");
        std::ofstream(root + "a/f.txt") << "f";
        std::ofstream(base + "outside/secret") << "s";
        ASSERT_EQ(symlink((root + "a").c_str(), (root + "in").c_str()), 0);
        ASSERT_EQ(symlink("b", (root + "a/rel").c_str()), 0);
        ASSERT_EQ(symlink((base + "outside").c_str(), (root + "out").c_str()), 0);
        ASSERT_EQ(symlink((base + "outside/secret").c_str(), (root + "a/leak").c_str()), 0);
        ASSERT_EQ(symlink((root + "a/gone").c_str(), (root + "dangling").c_str()), 0);
        ASSERT_EQ(symlink(root.c_str(), (base + "rootlink").c_str()), 0);
    }

    void check(const std::string &rootText, const Case &c)
    {
        char full[kTextSize];
        char canonical[kTextSize];
        const int inside = rule.resolve(rootText.c_str(), c.relative, full, canonical);
        EXPECT_EQ(inside, c.inside) << c.relative;
        // The canonical form is compared only when both sides say inside. full must be rootText
        // and the relative path joined unchanged, so "./a//b/" stays as written there.
        if (inside && c.inside) {
            EXPECT_STREQ(canonical, c.canonical) << c.relative;
            EXPECT_EQ(std::string(full), rootText + c.relative);
        }
    }

    QTemporaryDir scratch;
    std::string base;
    std::string root;
    RootPath rule;
};

// Canonical forms drop "./" and doubled slashes and add a slash to existing folders ("a" gives
// "a/"). Missing parts are kept as given, and links inside root are replaced by their targets
// ("in/f.txt" gives "a/f.txt"). Links or ".." that lead out, absolute paths and backslashes are
// refused.
const Case kCases[] = {
    {"", 1, ""},
    {"a", 1, "a/"},
    {"a/", 1, "a/"},
    {"./a//b/", 1, "a/b/"},
    {"a/f.txt", 1, "a/f.txt"},
    {"a/f.txt/more/", 1, "a/f.txt/more/"},
    {"a/missing/x", 1, "a/missing/x"},
    {"a/missing/x/", 1, "a/missing/x/"},
    {"nothing", 1, "nothing"},
    {"in", 1, "a/"},
    {"in/f.txt", 1, "a/f.txt"},
    {"in/missing", 1, "a/missing"},
    {"a/rel/", 1, "a/b/"},
    {"a/rel/new.txt", 1, "a/b/new.txt"},
    {"dangling", 1, "dangling"},
    {"out", 0, ""},
    {"out/secret", 0, ""},
    {"out/missing", 0, ""},
    {"a/leak", 0, ""},
    {"../root/a", 0, ""},
    {"a/../../outside", 0, ""},
    {"/etc/passwd", 0, ""},
    {"a\\f.txt", 0, ""},
};

} // namespace

TEST_F(RootPathTest, WhereEachPathLeads)
{
    for (const Case &c : kCases)
        check(root, c);
}

TEST_F(RootPathTest, ARootReachedThroughALinkLeadsTheSameWay)
{
    // The same cases, with root given through a link, give the same canonical results.
    for (const Case &c : kCases)
        check(base + "rootlink/", c);
}

TEST_F(RootPathTest, ARootThatWentAwayRefusesWhatLiesBelowIt)
{
    char full[kTextSize];
    char canonical[kTextSize];
    ASSERT_EQ(rule.resolve(root.c_str(), "a/f.txt", full, canonical), 1);
    // Once root is moved, even a new name below the old path is refused.
    std::filesystem::rename(root, base + "moved");
    EXPECT_EQ(rule.resolve(root.c_str(), "a/f.txt", full, canonical), 0);
    EXPECT_EQ(rule.resolve(root.c_str(), "new.txt", full, canonical), 0);
}
