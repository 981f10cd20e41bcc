#include "webserver/HtmlPage.h"

#include <gtest/gtest.h>

TEST(HtmlPage, Placeholder)
{
    HtmlPage page("t", 10);
    EXPECT_EQ(page.bodyLength, 0);
}
