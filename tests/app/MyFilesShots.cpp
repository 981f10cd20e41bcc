// Pictures of My Files for people to look at: the disks, a folder as rows, the picture grid,
// the item menu, the folder dialog and the password prompt, in the idiom given, taken from the
// application's own window driven by clicks.
//   marlow-myfiles-shots --idiom 0|1 --out DIR   (MARLOW_HOME: a fresh home; files already on
//   the Wi-Fi disk are shown, else a few pictures and texts are made)
#include "app/LanternAppDelegate.h"
#include "browser/FileManager.h"
#include "browser/diskSelectController.h"
#include "browser/dlgFolderEdit.h"
#include "browser/dlgGetPassword.h"
#include "catalog/fileInfoCell.h"
#include "platform/Paths.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/Button.h"
#include "ui/CustomizeCell.h"
#include "ui/CustomizeObj.h"
#include "webserver/httpServerEx.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <cstdio>

namespace {
// Longest wait for the listing and thumbnails to settle before a picture is taken.
constexpr int kWaitMs = 15000;
// Pause after every tap and before every picture, so animations can finish.
constexpr int kSettleMs = 600;
// Returned by main as the exit code: 0 only when every step found its target and every picture was
// saved.
int failures = 0; // steps that found nothing to tap

void tap(QWidget *widget)
{
    // A missing or hidden target counts as a failure and is skipped, so the remaining steps still
    // run.
    if (!widget || !widget->isVisible()) {
        ++failures;
        return;
    }
    // The click is sent to the window at the widget's centre, mapped into window coordinates.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(kSettleMs);
}

void type(DlgCommonEnter *form, const QString &id, const QString &text)
{
    CustomizeCell *cell = form->getCellByIdentifier(id);
    // The text field is the widget of the cell's "value" item; a missing cell or field returns
    // without counting a failure.
    auto *field = cell ? qobject_cast<platform::TextField *>(cell->getItemByIdentifier("value")->obj.data()) : nullptr;
    if (!field)
        return;
    // Tapping first focuses the field, so the keys go to it.
    tap(field);
    QTest::keyClicks(field, text);
}

void makeSample(const QString &disk)
{
    // Sample files are made only when the disk is empty, hidden entries included, so existing
    // files are shown as they are.
    if (!QDir(disk).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return;
    const QList<QColor> colors = {QColor(52, 120, 200), QColor(230, 140, 40), QColor(60, 170, 110),
                                  QColor(200, 60, 80),  QColor(140, 90, 190),  QColor(40, 160, 180)};
    QDir().mkpath(disk + "/Holiday");
    for (int i = 0; i < colors.size(); ++i) {
        QImage picture(320, 240, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 240);
        sky.setColorAt(0, colors[i].lighter(150));
        sky.setColorAt(1, colors[i].darker(130));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(255, 240, 180));
        painter.setPen(Qt::NoPen);
        // The sun moves 30 pixels right on each picture, so the six thumbnails differ.
        painter.drawEllipse(QPoint(80 + 30 * i, 80), 36, 36);
        painter.end();
        picture.save(QStringLiteral("%1/Holiday/beach-%2.jpg").arg(disk).arg(i + 1));
    }
    // Two copies at the top level give the root listing pictures of its own; sunset.jpg is the one
    // whose menu is shown.
    QFile::copy(disk + "/Holiday/beach-1.jpg", disk + "/sunset.jpg");
    QFile::copy(disk + "/Holiday/beach-2.jpg", disk + "/harbour.jpg");
    QDir().mkpath(disk + "/Notes");
    for (const auto &[name, text] : {std::pair{"/Notes/list.txt", "Shopping list"}, std::pair{"/readme.txt", "Read me"}}) {
        QFile file(disk + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption idiomOption("idiom", "0 phone, 1 tablet", "idiom", "0");
    const QCommandLineOption outOption("out", "folder of the pictures", "dir", ".");
    parser.addOptions({idiomOption, outOption});
    parser.process(app);
    const QString idiom = parser.value(idiomOption);
    // The idiom is set in the environment before the delegate builds its interface.
    qputenv("MARLOW_IDIOM", idiom.toUtf8());
    const QString suffix = idiom == "1" ? "tablet" : "phone";
    const QString out = parser.value(outOption);
    QDir().mkpath(out);

    Paths::ensureLayout();
    QDir().mkpath(Paths::wifiDisk());
    makeSample(Paths::wifiDisk());

    httpServerEx server;
    LanternAppDelegate delegate(&server);
    // Settings are kept in Documents/config.dat.
    delegate.settingsPath = Paths::documents() + "/config.dat";
    delegate.applicationDidFinishLaunching(true);
    delegate.applicationDidBecomeActive();
    platform::Window *window = delegate.window.get();
    // Without an exposed window there is nothing to grab, so the program exits with 1.
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    FileManager *files = delegate.m_fileManager;
    const auto shoot = [&](const QString &name) {
        (void)QTest::qWaitFor([&] { return files->list_t == 0 && !fileListBase::drawingThumbnails(); }, kWaitMs);
        QTest::qWait(kSettleMs);
        const QString path = QStringLiteral("%1/myfiles-%2-%3.png").arg(out, name, suffix);
        if (!window->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    // Finds a shown entry by its full name across all groups; gives null when none matches.
    const auto item = [&](const QString &name) -> FileManager::Item {
        for (const auto &group : files->shownGroups())
            for (const auto &entry : group)
                if (entry->fullName == name)
                    return entry;
        return nullptr;
    };

    // Tab 1 shows the disk list.
    tap(delegate.tabBarController->tabButton(1));
    shoot("disks");

    // Opening the first disk, where the new folder is added.
    tap(files->m_diskSelect->cell(0));
    // A locked folder beside the others, made with the folder dialog.
    files->onAddFolder();
    QTest::qWait(kSettleMs);
    // The folder dialog is the top of a navigation controller shown either in the popover or as
    // the modal view, whichever the file view uses.
    if (auto *dialog = qobject_cast<dlgFolderEdit *>(
            files->CVCPopoverController ? qobject_cast<platform::NavigationController *>(
                                              files->CVCPopoverController->contentViewController())
                                              ->topViewController()
                                        : qobject_cast<platform::NavigationController *>(files->modalViewController())
                                              ->topViewController())) {
        type(dialog, "name", "Private");
        CustomizeCell *cell = dialog->getCellByIdentifier("commonPasswordSwitch");
        // Turning on the password switch shows the password and confirmation fields.
        tap(cell ? cell->getItemByIdentifier("value")->obj.data() : nullptr);
        type(dialog, "commonPassword", "secret");
        type(dialog, "commonConfirmPassword", "secret");
        // Hides the keyboard so it does not cover the dialog in the picture.
        dialog->keyboardDown();
        shoot("folder-dialog");
        // The right bar button confirms and creates the folder.
        tap(dialog->navigationController()->navigationBar()->rightWidget());
    } else {
        ++failures;
    }
    files->tableView()->scrollToRowAtIndexPath({0, 0}, platform::TableView::ScrollTop, false);
    shoot("rows");

    const auto locked = item("Private");
    // Tapping the locked folder brings up its password prompt.
    tap(locked ? files->widgetForItem(locked) : nullptr);
    shoot("password");
    if (auto *prompt = qobject_cast<platform::NavigationController *>(
            files->CVCPopoverController && files->CVCPopoverController->isVisible()
                ? files->CVCPopoverController->contentViewController()
                : files->modalViewController())) {
        // The prompt is dismissed with its left bar button.
        tap(prompt->navigationBar()->leftWidget()); // Cancel
    }

    if (const auto picture = item("sunset.jpg"); !picture) {
        ++failures;
    } else {
        // Scrolls the list to the picture so its row widget exists and is visible.
        files->findAndShow(picture->fullPath);
        QTest::qWait(kSettleMs);
        auto *row = qobject_cast<platform::TableViewCell *>(files->widgetForItem(picture));
        // The row's detail button opens the item menu.
        tap(row ? row->detailButton() : nullptr);
        shoot("menu");
        if (files->m_actionSheet)
            files->m_actionSheet->close();
        QTest::qWait(kSettleMs);
    }

    files->tableView()->scrollToRowAtIndexPath({0, 0}, platform::TableView::ScrollTop, false);
    QTest::qWait(kSettleMs);
    // Opens Holiday, then segment 1 switches its listing to the picture grid.
    tap(files->widgetForItem(item("Holiday")));
    tap(files->m_segtype ? files->m_segtype->segmentAt(1) : nullptr);
    shoot("grid");

    // Stops the server before exiting.
    delegate.stopServer();
    return failures;
}
