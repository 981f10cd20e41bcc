#pragma once

#include "platform/ui/Idiom.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <memory>

// A phone (or tablet) window in a fresh home folder, shown and active, for tests that drive
// real widgets with real events.
class UiTest : public TempHomeTest
{
protected:
    void SetUp() override { useIdiom(platform::Idiom::kPhone); }

    void TearDown() override
    {
        window.reset();
        flushDeletes();
        qunsetenv("MARLOW_IDIOM");
    }

    void useIdiom(int idiom)
    {
        qputenv("MARLOW_IDIOM", QByteArray::number(idiom));
        window = std::make_unique<platform::Window>();
    }

    void showWindow()
    {
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication_setActive();
    }

    void QApplication_setActive()
    {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    // Runs the deletions the views asked for (closed boxes, popped screens).
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    template <typename T>
    T *topOverlay()
    {
        const auto overlays = platform::Overlay::overlaysOf(window.get());
        return overlays.isEmpty() ? nullptr : qobject_cast<T *>(overlays.last());
    }

    // A click at a point of the widget, delivered to its window so that the window finds the
    // widget under the pointer, as a user's click would.
    static void tap(QWidget *widget, QPoint at = QPoint())
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        const QPoint inWindow = widget->mapTo(widget->window(), at.isNull() ? widget->rect().center() : at);
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    }

    std::unique_ptr<platform::Window> window;
};
