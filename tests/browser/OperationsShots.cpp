// Screenshots of the file operations' screens for people to look at: the rename bar, a queue
// run's title, the failures overlay and the errors screen.
//   marlow-operations-shots OUT_DIR   (run under xvfb-run, with MARLOW_IDIOM 0 or 1)
#include "browser/StorageList.h"
#include "browser/TransferProgressView.h"
#include "browser/fileServerErrorsList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A source whose downloads never end, so the run's title stays on screen.
class StalledSource : public StorageList
{
public:
    using StorageList::StorageList;
    // Returns without ever calling downloadFileOk or downloadFileError, so a run that starts from
    // this source never gets past its first item and the progress title stays up for the shots.
    QString user_download(const Item &, const QString &, const QString &) override { return QStringLiteral(""); }
};

// Runs the event loop for about ms milliseconds, 600 by default, in slices of at most 20 ms, so
// layout, animations and posted events have finished before a grab.
void settle(int ms = 600)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles first, so the image shows the end state of any animation rather than a frame from its
// middle; the image format comes from the path's .png suffix.
void shoot(QWidget *window, const QString &path)
{
    settle();
    window->grab().save(path);
}

void writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create missing folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// The slot is connected before listStart, so a finish reported during that call is still seen. It
// is disconnected before returning because the lambda holds a reference to the local done.
void listAndWait(fileListBase *list)
{
    bool done = false;
    auto connection = QObject::connect(list, &fileListBase::listFinished, [&] { done = true; });
    list->listStart();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QObject::disconnect(connection);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument is the output folder, "docs" when none is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    // Each shot's name carries "tablet" or "phone", so the phone and tablet runs write separate
    // files.
    const QString idiom = platform::Idiom::isTablet() ? QStringLiteral("tablet") : QStringLiteral("phone");
    QTemporaryDir home;
    // This is set before Paths::ensureLayout and the catalog open, so both see the temporary home,
    // which is removed when home goes out of scope.
    qputenv("MARLOW_HOME", QFile::encodeName(home.path()));
    Paths::ensureLayout();
    fileInfo catalog;
    catalog.open("fileInfo.fdd");
    fileInfo::setInstance(&catalog);
    const QString root = home.path() + "/Documents/Holiday";
    // Six files of 2000 bytes each and one subfolder give the list rows to show and select.
    for (const char *name : {"beach-1.jpg", "beach-2.jpg", "harbour.jpg", "notes.txt", "plan.txt", "song.mp3"})
        writeFile(root + '/' + name, QByteArray(2000, 'x'));
    QDir().mkpath(root + "/Trips");

    platform::Window window;
    auto *list = new StorageList(root, &window);
    // The same setting the queue tests use, so the only listing is the one listAndWait starts.
    list->relistAtViewWillAppear = 0;
    list->setTitle(QStringLiteral("Holiday"));
    window.setRootViewController(new platform::NavigationController(list, &window));
    window.makeKeyAndVisible();
    listAndWait(list);

    // The rename bar over two selected files.
    list->toEditMode();
    // Only the two text files are selected, so the rename bar opens over two items.
    for (const auto &group : list->shownGroups())
        for (const auto &item : group)
            if (item->fullName == "notes.txt" || item->fullName == "plan.txt")
                list->selectAFile(item, 1);
    list->updateButton();
    list->onRename();
    // The field is looked up by its object name; if it is not found, the shot shows the bar
    // without the typed name.
    if (auto *field = list->findChild<platform::TextField *>(fileListBase::kRenameField))
        field->setText(QStringLiteral("Holiday notes"));
    shoot(&window, out + "/rename-" + idiom + ".png");
    // Cancelling closes the bar and leaves the list as it was for the next section.
    list->renameCancel();

    // A paste of three files from another list, stalled on its first file.
    const QString other = home.path() + "/Documents/Camera";
    for (const char *name : {"beach-3.jpg", "beach-4.jpg", "sunset.jpg"})
        writeFile(other + '/' + name, QByteArray(1000, 'y'));
    // The window is the parent, so the source lives as long as the shots.
    auto *source = new StalledSource(other, &window);
    for (const char *name : {"beach-3.jpg", "beach-4.jpg", "sunset.jpg"}) {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(other + '/' + name);
        // Three downloads from the stalled source into the shown folder; only the first one ever
        // starts.
        list->queueEntry(source, fileListBase::kActDownload, item, list->getCurPath());
    }
    list->executeStart();
    shoot(&window, out + "/queue-" + idiom + ".png");
    // m_progressView exists only once a run has begun. 734003200 of 2147483648 bytes is 700 MiB of
    // 2 GiB, so the second shot shows the title with a byte percentage.
    if (list->m_progressView)
        list->m_progressView->setBytes(734003200, 2147483648);
    shoot(&window, out + "/queue-bytes-" + idiom + ".png");
    // The source never reports completion, so the run is ended by hand: the queue is emptied and
    // the end-of-run step is called directly.
    list->m_exeList.clear();
    list->executeAllOk();
    settle();

    // Two failures: the overlay after the listing, then the errors screen.
    for (const char *name : {"beach-3.jpg", "sunset.jpg"}) {
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(other + '/' + name);
        item->actResultString = QStringLiteral("HTTP 507");
        list->errorFiles.append(item);
    }
    // The overlay comes after a listing, so the list is listed again before the shot.
    listAndWait(list);
    shoot(&window, out + "/errors-overlay-" + idiom + ".png");
    list->showErrorsList();
    shoot(&window, out + "/errors-" + idiom + ".png");
    // Cleared before catalog is destroyed at the end of main.
    fileInfo::setInstance(nullptr);
    return 0;
}
