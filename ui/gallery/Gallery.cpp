/*
 * Builds the gallery window: a tab bar of three navigation stacks (controls, a form with every
 * kind of row, and a table) inside one Window. Command-line options choose the first tab, rotate
 * the window, open a dialog over the controls screen, or grab a picture of the window and exit.
 * The idiom option is copied into the environment before the application exists, and every other
 * option is read after parsing.
 */
#include "ui/gallery/Gallery.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/DlgCommonEnter.h"
#include "ui/gallery/GalleryControls.h"
#include "ui/gallery/GalleryTable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>

#include <cstdio>

using namespace platform;

namespace {
const QString kFormTitle = QStringLiteral("Form");

// A form with every kind of row, pushed (so without Cancel).
DlgCommonEnter *makeForm(QWidget *owner)
{
    // The form is grouped, owned by the window, and its tab image is set here so runGallery can
    // copy it onto the stack's tab item.
    auto *form = new DlgCommonEnter(TableView::Grouped, owner);
    form->pust_t = 1;
    form->setTitle(localizedString(kFormTitle));
    form->tabBarItem()->setImage(Images::resourceImage(QStringLiteral("folderLock.png")));
    form->addGroup(QStringLiteral("Account"));
    form->addTextEdit(QStringLiteral("server"), QStringLiteral("Server"), QStringLiteral("dav.example.com"), QString());
    form->addTextEdit(QStringLiteral("user"), QStringLiteral("User"), QString(), QStringLiteral("Name"));
    // The password group comes between the Account and Options groups, and the Options rows go to
    // the group added after it.
    form->addPasswordGroup(QStringLiteral("secret"));
    form->addGroup(QStringLiteral("Options"));
    form->addSwitch(QStringLiteral("sync"), QStringLiteral("Sync"), true);
    form->addTextLabel(QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("12 KB"));
    form->addImage(QStringLiteral("icon"), QStringLiteral("Picture"), QStringLiteral("folder.png"), 60);
    form->addCustomize(QStringLiteral("check"), QStringLiteral("A check row"));
    // Accessory type 3 is DlgCommonEnterObj::kCheckRow; the next line reaches that same row as the
    // last group's last entry, so both must follow addCustomize with no row added between them.
    form->lastSetAccessoryType(3);
    form->m_dataList.last().last()->sel_t = 1;
    return form;
}
} // namespace

// Returns 1 when the screenshot cannot be written, 0 after a saved screenshot, and otherwise the
// event loop's result. The idiom scan needs a value after the flag (i + 1 < argc), so a trailing
// --idiom is ignored.
int runGallery(int argc, char **argv)
{
    // The idiom must be known before the first window is sized.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--idiom") == 0)
            qputenv("MARLOW_IDIOM", argv[i + 1]);

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // Declared only so the parser accepts --idiom; its value is never read here, since the
    // environment already holds it.
    const QCommandLineOption idiom(QStringLiteral("idiom"), QStringLiteral("0 phone, 1 tablet"), QStringLiteral("idiom"));
    // Defaults to "0"; a value that is not a number also gives 0 from toInt, the controls tab.
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("tab to show"), QStringLiteral("page"), QStringLiteral("0"));
    // Its value goes straight to GalleryControls::open, which does nothing for a name it does not
    // know.
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("msg, input, menu or popover"), QStringLiteral("what"));
    const QCommandLineOption landscape(QStringLiteral("landscape"), QStringLiteral("turn the window"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("save a picture and quit"), QStringLiteral("file"));
    parser.addOptions({idiom, page, open, landscape, screenshot});
    // QCommandLineParser::process exits the program on --help or on an unknown option.
    parser.process(app);

    // The window lives on the stack, and every screen and stack below is parented to it, so all of
    // them go when runGallery returns.
    Window window;
    window.setWindowTitle(localizedString(QStringLiteral("Gallery")));
    auto *controls = new GalleryControls(&window);
    auto *controlsStack = new NavigationController(controls, &window);
    // Only the controls stack shows its toolbar, which holds GalleryControls' toolbar items.
    controlsStack->setToolbarHidden(false);
    // Each stack's tab item copies the title and image that its root screen set on itself.
    controlsStack->tabBarItem()->setTitle(controls->title());
    controlsStack->tabBarItem()->setImage(controls->tabBarItem()->image());
    DlgCommonEnter *form = makeForm(&window);
    auto *formStack = new NavigationController(form, &window);
    formStack->tabBarItem()->setTitle(form->title());
    formStack->tabBarItem()->setImage(form->tabBarItem()->image());
    auto *table = new GalleryTable(&window);
    auto *tableStack = new NavigationController(table, &window);
    tableStack->tabBarItem()->setTitle(table->title());
    tableStack->tabBarItem()->setImage(table->tabBarItem()->image());
    auto *tabs = new TabBarController(&window);
    // The order here is the numbering of --page: 0 controls, 1 form, 2 table.
    tabs->setViewControllers({controlsStack, formStack, tableStack});
    tabs->setSelectedIndex(parser.value(page).toInt());
    window.setRootViewController(tabs);
    // Rotation happens before the window is shown, so it appears already turned.
    if (parser.isSet(landscape))
        window.rotateTo(ViewController::LandscapeLeft);
    window.makeKeyAndVisible();
    // Runs once the window is visible, because the menu and popover are placed from the rectangles
    // of the controls view's items.
    if (parser.isSet(open))
        controls->open(parser.value(open));

    if (parser.isSet(screenshot)) {
        // Pending events run first so the grabbed picture shows the window laid out and painted.
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        // On a failed save the message goes to stderr and the event loop is never entered.
        if (!picture.save(parser.value(screenshot))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(screenshot)));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
