// The web view's sandbox is turned off for root, before the engine starts, and only then.
#include "platform/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <unistd.h>

// mustDisable(user, set) is true only for user id 0 with the variable unset; a variable that is
// already set is left to decide.
TEST(WebEngineSandboxTest, OnlyRootWithoutTheVariableTurnsItOff)
{
    const struct {
        unsigned user;
        bool set;
        bool disable;
    } cases[] = {{0, false, true}, {0, true, false}, {1000, false, false}, {1000, true, false}};
    for (const auto &c : cases)
        EXPECT_EQ(WebEngineSandbox::mustDisable(c.user, c.set), c.disable) << c.user << ' ' << c.set;
}

TEST(WebEngineSandboxTest, PrepareSetsTheVariableForRootOnce)
{
    // The variable's earlier state is saved here and restored at the end, whether or not it was
    // set.
    const QByteArray saved = qgetenv(WebEngineSandbox::kVariable);
    const bool wasSet = qEnvironmentVariableIsSet(WebEngineSandbox::kVariable);
    qunsetenv(WebEngineSandbox::kVariable);
    const bool root = ::geteuid() == 0;
    // prepare returns true only when it set the variable itself, which depends on the real
    // effective user running the test.
    EXPECT_EQ(WebEngineSandbox::prepare(), root);
    EXPECT_EQ(qEnvironmentVariableIsSet(WebEngineSandbox::kVariable), root);
    if (root) {
        EXPECT_EQ(qgetenv(WebEngineSandbox::kVariable), "1");
    }
    // A second call returns false: for root because the variable is now set, and for other users
    // because they are not root.
    EXPECT_FALSE(WebEngineSandbox::prepare()) << "a variable already set is left as it is";
    // A value the user chose stays.
    qputenv(WebEngineSandbox::kVariable, "0");
    EXPECT_FALSE(WebEngineSandbox::prepare());
    EXPECT_EQ(qgetenv(WebEngineSandbox::kVariable), "0");
    if (wasSet)
        qputenv(WebEngineSandbox::kVariable, saved);
    else
        qunsetenv(WebEngineSandbox::kVariable);
}
