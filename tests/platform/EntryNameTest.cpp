/*
 * Tables pin down two rules kept in step: EntryName::check reports why a string cannot be a single
 * entry name, and EntryName::cleaned turns it into one that check accepts. PathBelow splits a
 * relative path into cleaned parts, or refuses one that climbs out or starts at a root, and
 * isInside compares paths part by part. Each name row also rechecks a non-empty cleaned result, so
 * a change to one rule must be matched in the other.
 */
#include "platform/EntryName.h"
#include "platform/PathBelow.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using EntryName::Fault;

TEST(EntryName, EveryWayANameCanFailToBeOneEntry)
{
    // Each row gives an input, the fault check must report and what cleaned must give. Separators
    // and control characters become '_', bytes that are not UTF-8 are read as Latin-1, and the
    // program's own names get a leading '_'. An empty result means the name has no usable form, as
    // for "" and the two dot names.
    const struct {
        std::string name;
        Fault fault;
        std::string cleaned;
    } rows[] = {
        {"a.txt", Fault::None, "a.txt"},
        {"编辑 测试.txt", Fault::None, "编辑 测试.txt"},
        {"a:b*c?.txt", Fault::None, "a:b*c?.txt"}, // the window's nine are the window's to refuse
        {"", Fault::Empty, ""},
        {".", Fault::DotName, ""},
        {"..", Fault::DotName, ""},
        {"...", Fault::None, "..."},
        {"../../tmp/x", Fault::Separator, ".._.._tmp_x"},
        {"vault/../config.inf", Fault::Separator, "vault_.._config.inf"},
        {"a\\b", Fault::Separator, "a_b"},
        {std::string("..\0x", 4), Fault::Control, ".._x"},
        {"line\nbreak", Fault::Control, "line_break"},
        {"del\x7f", Fault::Control, "del_"},
        {"c1\xc2\x85", Fault::Control, "c1_"},
        {"evil\xe2\x80\xaetxt.exe", Fault::Control, "evil_txt.exe"}, // right-to-left override
        {"iso\xe2\x81\xa6x", Fault::Control, "iso_x"},
        {"caf\xe9.txt", Fault::NotUtf8, "caf\xc3\xa9.txt"}, // read as Latin-1
        {"\xff\xfe", Fault::NotUtf8, "\xc3\xbf\xc3\xbe"},
        {"config.inf", Fault::OwnEntry, "_config.inf"},
        {"CPCACHE", Fault::OwnEntry, "_CPCACHE"},
        {"[QZRV]db", Fault::OwnEntry, "_[QZRV]db"},
        {".marlow-upload-part-1", Fault::OwnEntry, "_.marlow-upload-part-1"},
        {".marlow.part-1f", Fault::OwnEntry, "_.marlow.part-1f"}, // a copy being built
        {std::string(300, 'n') + ".txt", Fault::TooLong, std::string(251, 'n') + ".txt"},
    };
    // The TooLong row is 304 bytes: the 300-byte stem is cut to 251, so with ".txt" the result is
    // 255 bytes.
    for (const auto &row : rows) {
        EXPECT_EQ(EntryName::check(row.name), row.fault) << row.name;
        const std::string cleaned = EntryName::cleaned(row.name);
        EXPECT_EQ(cleaned, row.cleaned) << row.name;
        // Only a non-empty result is rechecked, since an empty name is itself the Empty fault.
        if (!cleaned.empty()) {
            EXPECT_EQ(EntryName::check(cleaned), Fault::None) << row.name;
        }
    }
}

TEST(EntryName, ALongNameIsCutBetweenCharactersAndKeepsItsExtension)
{
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "测"; // three bytes each
    name += ".txt";
    const std::string cut = EntryName::cleaned(name);
    // The name is 304 bytes. The cut must fall between the three-byte characters, or the check
    // below would find broken UTF-8, and ".txt" must stay at the end.
    EXPECT_LE(cut.size(), size_t(EntryName::kMaxBytes));
    EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");
    EXPECT_EQ(EntryName::check(cut), Fault::None);
}

TEST(EntryName, TheWindowsRulesForTypedNames)
{
    // These take QString, for names a user types, and apply the rules that check itself leaves
    // alone, such as the ':' it accepts.
    EXPECT_TRUE(EntryName::hasReservedCharacter(QStringLiteral("a:b")));
    EXPECT_FALSE(EntryName::hasReservedCharacter(QStringLiteral("a-b")));
    EXPECT_TRUE(EntryName::isReservedName(QStringLiteral("CON")));
    EXPECT_TRUE(EntryName::isReservedName(QStringLiteral("thumbs.db")));
    // A reserved word counts only as the whole name: "con.txt" passes, while "thumbs.db" is
    // refused as a whole name.
    EXPECT_FALSE(EntryName::isReservedName(QStringLiteral("con.txt")));
    EXPECT_FALSE(EntryName::isReservedName(QStringLiteral("om1")));
}

TEST(PathBelow, RelativePathsThatClimbAndThoseThatStay)
{
    const struct {
        const char *path;
        bool climbs;
        std::vector<std::string> parts;
    } rows[] = {
        {"a/b.txt", false, {"a", "b.txt"}},
        {"./a//b/", false, {"a", "b"}},
        {"a\\b", false, {"a", "b"}},
        {"a..b/..c", false, {"a..b", "..c"}},
        {"a/config.inf", false, {"a", "_config.inf"}},
        {"../a", true, {}},
        {"a/../../b", true, {}},
        {"a\\..\\b", true, {}},
        {"/etc/passwd", true, {}},
        {"\\etc", true, {}},
        {"..", true, {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(PathBelow::climbs(row.path), row.climbs) << row.path;
        std::vector<std::string> parts;
        // split returns true exactly when it gives parts. Climbing or rooted paths give false and
        // no parts, while "." parts, doubled separators and a trailing separator vanish. Each part
        // is cleaned as a name, so "config.inf" comes back as "_config.inf".
        EXPECT_EQ(PathBelow::split(row.path, parts), !row.parts.empty()) << row.path;
        EXPECT_EQ(parts, row.parts) << row.path;
    }
}

TEST(PathBelow, InsideComparesWholeParts)
{
    // isInside(path, folder) holds when the folder's parts begin the path's parts. So "/r/ab" is
    // not in "/r/a", a trailing slash on the folder makes no difference, the folder counts as
    // inside itself, and everything is inside "/".
    EXPECT_TRUE(PathBelow::isInside("/r/a/b", "/r/a"));
    EXPECT_TRUE(PathBelow::isInside("/r/a", "/r/a/"));
    EXPECT_FALSE(PathBelow::isInside("/r/ab", "/r/a"));
    EXPECT_FALSE(PathBelow::isInside("/r", "/r/a"));
    EXPECT_TRUE(PathBelow::isInside("/anything", "/"));
}
