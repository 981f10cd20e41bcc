/*
 * Builds a fresh start for each viewer test. SetUp sets MARLOW_IDIOM to 0, opens a catalog file
 * and makes it the fileInfo instance, then shows a window whose navigation stack holds a
 * StorageList of root, and waits for that list to finish loading. Tests write files with file,
 * wrap paths with item, open them through the list with open and leave with back. TearDown
 * destroys the window and runs deferred deletions before it clears the catalog instance and the
 * variable.
 */
#pragma once

#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <memory>

// A phone window showing a local list of Documents/root in a fresh home folder with a
// catalog, so viewers open the way the user opens them: from the list.
class ViewerTest : public TempHomeTest
{
protected:
    // The limit for every wait; each wait ends as soon as its condition holds.
    static constexpr int kWaitMs = 20000;

    void SetUp() override
    {
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        root = home.documents() + "/root";
        QDir().mkpath(root);
        window = std::make_unique<platform::Window>();
        list = new StorageList(root, window.get());
        stack = new platform::NavigationController(list, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0; }, kWaitMs));
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }

    QString file(const QString &name, const QByteArray &content)
    {
        return home.writeFile("Documents/root/" + name, content);
    }
    fileListBase::Item item(const QString &path)
    {
        // Each call builds a fresh cell for the path, the kind of row a tap in the list passes on.
        auto cell = std::make_shared<fileInfoCell>();
        cell->initWithPath(path);
        return cell;
    }
    // Opens the file as a tap in the list does and returns the screen pushed for it.
    template <typename Screen>
    Screen *open(const QString &path)
    {
        list->openFile(item(path));
        // Null is returned, with the failure recorded, if the top screen never becomes a shown
        // Screen within kWaitMs.
        Screen *screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<Screen *>(stack->topViewController());
            return screen && screen->isShown();
        }, kWaitMs));
        return screen;
    }
    void back()
    {
        stack->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void tapAt(QWidget *widget, QPoint at)
    {
        // The click goes to the top-level window at the widget's point in window coordinates, so
        // it passes through whatever lies over the widget, as a real tap would.
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(widget->window(), at));
    }

    fileInfo catalog;
    QString root;
    std::unique_ptr<platform::Window> window;
    StorageList *list = nullptr;
    platform::NavigationController *stack = nullptr;
};
