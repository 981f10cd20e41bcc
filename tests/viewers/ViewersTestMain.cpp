#include <QApplication>

#include <gtest/gtest.h>

// The player draws through the event loop; the tests run under the offscreen platform.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
