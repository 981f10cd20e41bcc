// Shoots the image viewer and the music player for the README, in the window of the idiom in
// MARLOW_IDIOM (tools/viewer-screenshots.sh runs it under Xvfb):
//   marlow-viewer-shots photo OUT.png PICTURE...      the first picture at fit
//   marlow-viewer-shots photo-zoom OUT.png PICTURE... the first picture at full resolution
//   marlow-viewer-shots music OUT.png FOLDER FILE...  the player on the first file
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "viewers/DlgMusicPlayer.h"
#include "viewers/ImageScrollView.h"
#include "viewers/PhotoViewController.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s photo|photo-zoom|music OUT.png FILES...\n", argv[0]);
        return 2;
    }
    const QString mode = args[1];
    platform::Window window;
    auto *root = new platform::ViewController();
    root->setTitle(QStringLiteral("My Files"));
    auto *stack = new platform::NavigationController(root, &window);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (mode.startsWith(QLatin1String("photo"))) {
        auto *photos = new PhotoViewController();
        photos->m_list = args.mid(3);
        stack->pushViewController(photos, false);
        QTest::qWait(800);
        photos->singleTap(); // the bars, as after a tap
        if (mode == QLatin1String("photo-zoom")) {
            ImageScrollView *page = photos->visiblePage(0);
            page->setZoomScale(page->maximumZoomScale());
            page->setContentOffset(page->maximumContentOffset() / 2);
        }
        QTest::qWait(1500);
    } else {
        auto *player = new DlgMusicPlayer();
        player->m_path = args[3] + '/';
        player->m_fileList = args.mid(4);
        player->m_file = player->m_fileList.value(0);
        stack->pushViewController(player, false);
        QTest::qWait(1500);
    }
    return window.grab().save(args[2]) ? 0 : 1;
}
