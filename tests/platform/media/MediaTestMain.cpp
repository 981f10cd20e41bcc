#include <QCoreApplication>

#include <gtest/gtest.h>

// The player's signals come through the event loop of an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
