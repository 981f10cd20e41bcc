/*
 * FolderListing::nameLess compares runs of digits by value and ignores case, and the bytes decide
 * only when names are otherwise equal; the same order must hold for QString and std::string. names
 * and entries list a real folder in that order. The first test checks each table pair both ways,
 * so the order is strict. The second builds a folder on disk and checks that hidden names and
 * subfolders appear, that FilesOnly drops the folder and that a missing folder lists nothing.
 */
#include "platform/FolderListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A pair in which before must sort strictly ahead of after.
struct OrderCase {
    const char *before;
    const char *after;
};

// Each pair in the order the phone's file system listed them.
const OrderCase kOrder[] = {
    {"item-2", "item-10"},          // numbers by value
    {"item-9.jpg", "item-10.jpg"},
    {"IMG 1.jpg", "IMG 2.jpg"},
    {"a1b2", "a1b10"},              // every run of digits by value
    {"apple", "Banana"},            // case does not count
    {"Apple", "banana"},
    {"photo", "Photos"},            // a prefix first
    {"x", "x1"},
    {"item-01", "item-1"},          // equal values: then by the bytes
    {"Readme.txt", "readme.txt"},   // equal but for case: still one order
    {"a.txt", "a1.txt"},            // '.' before digits, as in bytes
    {"9", "10"},
    {"99999999999999999999", "100000000000000000000"},  // longer than any integer type
    {"", "a"},
    {"é", "É1"},
};

} // namespace

TEST(FolderListingTest, NamesFollowTheNameOrderTable)
{
    for (const OrderCase &c : kOrder) {
        const QString before = QString::fromUtf8(c.before), after = QString::fromUtf8(c.after);
        // Checking both directions catches an order that calls each name less than the other,
        // which would break any sort built on it.
        EXPECT_TRUE(FolderListing::nameLess(before, after)) << c.before << " < " << c.after;
        EXPECT_FALSE(FolderListing::nameLess(after, before)) << c.after << " > " << c.before;
        EXPECT_TRUE(FolderListing::nameLess(std::string(c.before), std::string(c.after))) << c.before;
        EXPECT_FALSE(FolderListing::nameLess(std::string(c.after), std::string(c.before))) << c.after;
    }
    // Equal names are not less than each other, as a strict order requires.
    EXPECT_FALSE(FolderListing::nameLess(QStringLiteral("same"), QStringLiteral("same")));
}

TEST(FolderListingTest, FolderIsListedInNameOrderWithFoldersAndHiddenEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // item-100 is made as a folder and the rest as empty files; upper and lower case and a hidden
    // name are mixed in to exercise the order.
    const QStringList made{"item-10.txt", "Item-9.jpg", "item-100", ".hidden", "b", "A"};
    for (const QString &name : made) {
        if (name == "item-100") {
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
            continue;
        }
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // ".hidden" comes first because '.' sorts below letters, "A" comes before "b" because case is
    // ignored, and 9 < 10 < 100 by value regardless of case or extension.
    const QStringList expected{".hidden", "A", "b", "Item-9.jpg", "item-10.txt", "item-100"};
    EXPECT_EQ(FolderListing::names(dir.path()), expected);
    EXPECT_EQ(FolderListing::names(dir.path(), FolderListing::Kinds::FilesOnly),
              (QStringList{".hidden", "A", "b", "Item-9.jpg", "item-10.txt"}));

    const std::vector<FolderListing::Entry> entries = FolderListing::entries(dir.path().toUtf8().constData());
    ASSERT_EQ(entries.size(), static_cast<size_t>(expected.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(QString::fromStdString(entries[i].name), expected[static_cast<qsizetype>(i)]);
        // Each Entry records whether it is a folder, and only item-100 is.
        EXPECT_EQ(entries[i].folder, entries[i].name == "item-100") << entries[i].name;
    }
    // A missing folder gives an empty result from both calls rather than an error.
    EXPECT_TRUE(FolderListing::names(dir.filePath("missing")).isEmpty());
    EXPECT_TRUE(FolderListing::entries(dir.filePath("missing").toUtf8().constData()).empty());
}
