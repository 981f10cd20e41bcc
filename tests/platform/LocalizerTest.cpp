#include "platform/Localizer.h"

#include "support/TempHome.h"

#include <QHash>
#include <QTemporaryDir>

// Builds a resources folder with one English table and points the lookup at it.
TEST(LocalizerTest, ParsesTableAndFallsBackToKey)
{
    TempHome home;
    QTemporaryDir res;
    QDir().mkpath(res.path() + "/en.lproj");
    QFile f(res.path() + "/en.lproj/Localizable.strings");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF/* comment */\n\"Home\" = \"Start\";\n// line comment\n"
            "\"Quote \\\"q\\\"\" = \"Line\\nbreak\";\n\"semi;colon\"=\"ok\" ;\n");
    f.close();
    const QByteArray built = qgetenv("MARLOW_RESOURCES");
    qputenv("MARLOW_RESOURCES", QFile::encodeName(res.path()));
    qputenv("MARLOW_LANGUAGE", "en");
    EXPECT_EQ(localizedString("Home"), "Start");
    EXPECT_EQ(localizedString("Quote \"q\""), "Line\nbreak");
    EXPECT_EQ(localizedString("semi;colon"), "ok");
    EXPECT_EQ(localizedString("Missing key"), "Missing key");
    qunsetenv("MARLOW_LANGUAGE");
    qputenv("MARLOW_RESOURCES", built);
}

TEST(LocalizerTest, BuiltTablesNameTheHelpPicture)
{
    // The start-up picks its help picture by this key, so both tables must carry it.
    qputenv("MARLOW_LANGUAGE", "zh-Hans");
    EXPECT_EQ(localizedString("softInfo.xml"), "softInfoCN.xml");
    qputenv("MARLOW_LANGUAGE", "en");
    EXPECT_EQ(localizedString("softInfo.xml"), "softInfo.xml");
    qunsetenv("MARLOW_LANGUAGE");
}

TEST(LocalizerTest, BuiltTablesGiveEachKeyOneEntry)
{
    // The web pages and the toolkit share "Ok"; the English table used to say it twice.
    const QString resources = qEnvironmentVariable("MARLOW_RESOURCES");
    const struct { const char *language, *ok; } cases[] = {{"en", "OK"}, {"zh-Hans", "确定"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        QFile table(resources + '/' + c.language + ".lproj/Localizable.strings");
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        QHash<QString, int> count;
        for (const auto &entry : stringsTableEntries(QString::fromUtf8(table.readAll())))
            ++count[entry.first];
        EXPECT_EQ(count.value("Ok"), 1);
        EXPECT_EQ(count.value("Back"), 1);
        qputenv("MARLOW_LANGUAGE", c.language);
        EXPECT_EQ(localizedString("Ok"), QString::fromUtf8(c.ok));
    }
    qunsetenv("MARLOW_LANGUAGE");
}
