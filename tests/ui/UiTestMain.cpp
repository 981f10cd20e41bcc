#include <QApplication>

#include <gtest/gtest.h>

// The views need an application object; the tests run under the offscreen platform.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
