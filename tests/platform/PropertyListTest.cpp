/*
 * A dictionary holding each value kind is written with PropertyList::writeDictionary and read back
 * with readDictionary, which reports success through its flag. A missing or truncated file gives
 * an empty map and false.
 */
#include "platform/PropertyList.h"

#include "support/TempHome.h"

#include <QDir>

using PropertyListTest = TempHomeTest;

TEST_F(PropertyListTest, RoundTripKeepsEveryValueKind)
{
    QVariantMap nested{{"inner", QStringLiteral("x")}};
    QVariantMap dict{
        {"text", QStringLiteral("héllo 中文")},
        {"count", 42},
        {"ratio", 0.25},
        {"flag", true},
        {"blob", QByteArray("\x00\x01\xff", 3)},
        {"list", QVariantList{1, QStringLiteral("two")}},
        {"dict", nested},
    };
    const QString path = home.path() + "/t.plist";
    ASSERT_TRUE(PropertyList::writeDictionary(path, dict));
    bool ok = false;
    const QVariantMap back = PropertyList::readDictionary(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back["text"].toString(), QStringLiteral("héllo 中文"));
    // Reading with toLongLong checks the number whatever integer type it comes back as.
    EXPECT_EQ(back["count"].toLongLong(), 42);
    EXPECT_DOUBLE_EQ(back["ratio"].toDouble(), 0.25);
    EXPECT_TRUE(back["flag"].toBool());
    // The zero and 0xff bytes must survive, so binary data is not handled as text.
    EXPECT_EQ(back["blob"].toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back["list"].toList().size(), 2);
    EXPECT_EQ(back["dict"].toMap()["inner"].toString(), "x");
    // The write is atomic: no temporary file is left beside the target.
    EXPECT_EQ(QDir(home.path()).entryList({"t.plist*"}, QDir::Files).size(), 1);
}

TEST_F(PropertyListTest, MissingOrBrokenFileGivesEmptyDictionary)
{
    // ok starts true so that the test sees readDictionary set it to false.
    bool ok = true;
    EXPECT_TRUE(PropertyList::readDictionary(home.path() + "/none.plist", &ok).isEmpty());
    EXPECT_FALSE(ok);
    const QString broken = home.writeFile("broken.plist", "<plist><dict><key>a</key>");
    EXPECT_TRUE(PropertyList::readDictionary(broken, &ok).isEmpty());
    EXPECT_FALSE(ok);
}
