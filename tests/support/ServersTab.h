#pragma once
// The Servers tab in a window of its own, as the screen tests drive it.
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Window.h"
#include "remote/fileServerSelect.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

struct ServersTabWindow
{
    // A fresh window showing the tab.
    fileServerSelect *showTab()
    {
        closeTab();
        window = std::make_unique<platform::Window>();
        select = new fileServerSelect(window.get());
        stack = new platform::NavigationController(select, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return select;
    }
    void closeTab()
    {
        window.reset();
        select = nullptr;
        stack = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The message shown over the window, waiting up to waitMs for one.
    platform::MessageBox *message(int waitMs = 20000)
    {
        platform::MessageBox *box = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *overlay : platform::Overlay::overlaysOf(window.get()))
                    if ((box = qobject_cast<platform::MessageBox *>(overlay)))
                        return true;
                return false;
            },
            waitMs);
        return box;
    }

    std::unique_ptr<platform::Window> window;
    fileServerSelect *select = nullptr;
    platform::NavigationController *stack = nullptr;
};
