/*
 * Settings takes values from its file under the temporary home, and an environment variable named
 * by environmentName takes precedence over the file. Unset values give the defaults.
 */
#include "platform/Settings.h"

#include "platform/PropertyList.h"
#include "support/TempHome.h"

#include <QFile>

using SettingsTest = TempHomeTest;

TEST_F(SettingsTest, DefaultsWhenNothingIsSet)
{
    qunsetenv("MARLOW_IDIOM");
    qunsetenv("MARLOW_SYSTEM_VERSION");
    EXPECT_EQ(Settings::idiom(), 1);
    EXPECT_DOUBLE_EQ(Settings::systemVersion(), 6.0);
    EXPECT_EQ(Settings::value("never-set"), "");
}

TEST_F(SettingsTest, FileValuesPersistAndEnvironmentOverrides)
{
    Settings::setValue("idiom", 0);
    Settings::setValue("systemVersion", "4.3");
    // reload makes the reads below go through what setValue saved.
    Settings::reload();
    EXPECT_EQ(Settings::idiom(), 0);
    EXPECT_DOUBLE_EQ(Settings::systemVersion(), 4.3);
    EXPECT_TRUE(QFile::exists(Settings::filePath()));

    // The variable overrides the file's 4.3 with no reload in between.
    qputenv("MARLOW_SYSTEM_VERSION", "5.1");
    EXPECT_DOUBLE_EQ(Settings::systemVersion(), 5.1);
    qunsetenv("MARLOW_SYSTEM_VERSION");
}

TEST(SettingsNames, EnvironmentNameIsUpperSnakeCase)
{
    EXPECT_EQ(Settings::environmentName("wifiInterface"), "MARLOW_WIFI_INTERFACE");
    EXPECT_EQ(Settings::environmentName("logFile"), "MARLOW_LOG_FILE");
    EXPECT_EQ(Settings::environmentName("idiom"), "MARLOW_IDIOM");
}
