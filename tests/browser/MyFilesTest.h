/*
 * A fixture that runs My Files in a window on real folders of a temporary home, with its own
 * catalog. SetUp opens the catalog, installs it as the fileInfo instance and records the disk
 * paths; a test then calls start, which builds the FileManager inside a navigation controller.
 * Helpers find rows by name and tap rows, detail buttons, menu entries, form fields, Done and
 * message boxes. After a tap, most of them flush deferred deletes, finish the modal's slide-in and
 * wait for the listing counters to reach zero, so the next step sees a settled screen. Every
 * helper that reads files needs start to have run first.
 */
#pragma once

// My Files in a window of its own, on real folders of a temporary home with a real catalog,
// driven by taps on its rows, menus and forms.
#include "../ui/UiTest.h"

#include "browser/FileManager.h"
#include "browser/diskSelectController.h"
#include "browser/dlgFolderEdit.h"
#include "browser/dlgGetPassword.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Paths.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeCell.h"
#include "ui/CustomizeObj.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

class MyFilesTest : public UiTest
{
protected:
    // The upper bound, in milliseconds, for every poll in these tests: 10 seconds.
    static constexpr int kWaitMs = 10000;

    void SetUp() override
    {
        UiTest::SetUp();
        // An ASSERT in SetUp stops the setup there, so the test body does not run on a missing
        // catalog.
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        QDir().mkpath(Paths::wifiDisk());
        // Both paths end in "/", so tests append names directly, as in wifi + "a.txt".
        wifi = Paths::wifiDisk() + '/';
        usb = Paths::documents() + '/';
    }
    void TearDown() override
    {
        UiTest::TearDown();
        fileInfo::setInstance(nullptr);
    }

    // My Files in a navigation stack, started on a path as the application starts it.
    void start(const QString &path, int idiom = platform::Idiom::kPhone)
    {
        // The idiom is set before the FileManager is built, so it is created for a phone or a
        // tablet. waitIdle then waits for its first listing.
        useIdiom(idiom);
        files = new FileManager(window.get());
        files->setStartPath(path);
        nav = new platform::NavigationController(files, window.get());
        window->setRootViewController(nav);
        showWindow();
        waitIdle();
    }
    void waitIdle()
    {
        // The listing counts as done when list_t and list_t1 are both zero; otherwise the test
        // fails after kWaitMs. Events queued by the listing's end are then delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->list_t == 0 && files->list_t1 == 0; }, kWaitMs));
        QCoreApplication::processEvents();
    }
    // A presented screen slides in for 0.3 s; the test takes it at its place.
    void settle()
    {
        QCoreApplication::processEvents();
        // Only a presented modal's animation is finished; a popover is left as it is.
        if (files && files->modalViewController())
            platform::ViewAnimation::finish(files->modalViewController());
        QCoreApplication::processEvents();
    }

    // Makes parent folders first. Content defaults to "x", a failed open is ignored, and the path
    // is returned either way.
    QString write(const QString &path, const QByteArray &content = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }
    // Makes the folder, then adds and saves a catalog record that holds the password.
    void lock(const QString &folder, const QString &password)
    {
        QDir().mkpath(folder);
        fileInfoCell item;
        item.initWithPath(folder);
        item.password = password;
        catalog.add(item);
        catalog.save(item);
    }
    QString storedPassword(const QString &folder)
    {
        fileInfoCell item;
        item.initWithPath(folder);
        item.load();
        return item.password;
    }

    QStringList names() const
    {
        QStringList out;
        for (const auto &group : files->shownGroups())
            for (const auto &item : group)
                out << item->fullName;
        return out;
    }
    // Returns the first shown entry, across all groups, whose fullName matches, or nullptr when
    // none does.
    FileManager::Item item(const QString &name) const
    {
        for (const auto &group : files->shownGroups())
            for (const auto &entry : group)
                if (entry->fullName == name)
                    return entry;
        return nullptr;
    }
    void tapItem(const QString &name)
    {
        const FileManager::Item entry = item(name);
        // A failure lists every shown name, to make a missing row easy to spot.
        ASSERT_NE(entry, nullptr) << qPrintable(name) << " not in " << qPrintable(names().join(','));
        tap(files->widgetForItem(entry));
        settle();
        waitIdle();
    }
    void tapDisk(int row)
    {
        tap(files->m_diskSelect->cell(row));
        waitIdle();
    }
    void tapSegment(const QString &title)
    {
        ASSERT_NE(files->m_segtype, nullptr);
        const int index = int(FileManager::filterTitles().indexOf(title));
        ASSERT_GE(index, 0);
        tap(files->m_segtype->segmentAt(index));
        waitIdle();
    }
    // The detail button of a row: the item menu.
    void openItemMenu(const QString &name)
    {
        const FileManager::Item entry = item(name);
        ASSERT_NE(entry, nullptr) << qPrintable(name);
        auto *cell = qobject_cast<platform::TableViewCell *>(files->widgetForItem(entry));
        ASSERT_NE(cell, nullptr);
        // The menu opens from the detail disclosure button, so a row without one fails here.
        ASSERT_EQ(cell->accessoryType(), platform::TableViewCell::DetailDisclosureButton);
        tap(cell->detailButton());
        settle();
    }
    QStringList menuEntries()
    {
        QStringList out;
        if (auto *menu = topOverlay<platform::ActionMenu>())
            for (int i = 0; i < menu->numberOfEntries(); ++i)
                out << menu->buttonAtIndex(i)->title();
        return out;
    }
    void tapMenu(const QString &title)
    {
        auto *menu = topOverlay<platform::ActionMenu>();
        ASSERT_NE(menu, nullptr);
        // A duplicated title picks the first match; the confirmation menu's "Delete" is at index
        // 0.
        const int index = int(menuEntries().indexOf(title));
        ASSERT_GE(index, 0) << qPrintable(title) << " not in " << qPrintable(menuEntries().join(','));
        tap(menu->buttonAtIndex(index));
        // Deferred deletions run so that a closed menu is no longer found by topOverlay.
        flushDeletes();
        settle();
    }

    // The form on screen: presented (phone) or in the list's popover (tablet).
    template <typename Form>
    Form *shownForm()
    {
        // Looks at the presented modal first and falls back to the content of a visible popover.
        // It returns nullptr when the stack's top is not of type Form.
        platform::ViewController *holder = files->modalViewController();
        if (!holder && files->CVCPopoverController && files->CVCPopoverController->isVisible())
            holder = files->CVCPopoverController->contentViewController();
        auto *stack = qobject_cast<platform::NavigationController *>(holder);
        return stack ? qobject_cast<Form *>(stack->topViewController()) : nullptr;
    }
    template <typename T>
    static T *valueControl(DlgCommonEnter *form, const QString &id)
    {
        CustomizeCell *cell = form->getCellByIdentifier(id);
        // The control is the object held by the cell's item named "value".
        return cell ? qobject_cast<T *>(cell->getItemByIdentifier("value")->obj.data()) : nullptr;
    }
    void type(DlgCommonEnter *form, const QString &id, const QString &text)
    {
        auto *field = valueControl<platform::TextField>(form, id);
        ASSERT_NE(field, nullptr) << qPrintable(id);
        tap(field);
        // Selecting all and deleting empties the field before typing, so an empty text leaves it
        // empty.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void tapDone(DlgCommonEnter *form)
    {
        tap(form->navigationController()->navigationBar()->rightWidget());
        flushDeletes();
        settle();
        waitIdle();
    }
    // The text of the message box on screen ("" when none), which is then closed.
    QString takeMessage()
    {
        auto *box = topOverlay<platform::MessageBox>();
        if (!box)
            return QString();
        // Returns the title when there is one, otherwise the message. The box is then dismissed
        // with button 0 and deleted.
        const QString text = box->title().isEmpty() ? box->message() : box->title();
        box->dismissWithClickedButtonIndex(0);
        flushDeletes();
        return text;
    }

    fileInfo catalog;
    QString wifi;
    QString usb;
    FileManager *files = nullptr;
    platform::NavigationController *nav = nullptr;
};
