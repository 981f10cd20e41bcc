// The process entry: makes the one web server object, builds the settings file path, launches
// the delegate and runs the event loop. With a display Marlow opens its window; with
// --headless (or without a display) it runs headless: Wi-Fi transfer on, the address line on
// standard output, serving until SIGINT or SIGTERM. A second `marlow FILE...` hands its files
// to the running one and ends.
#include "app/AppLifecycle.h"
#include "app/DocumentsPath.h"
#include "app/HandOver.h"
#include "app/HeadlessStart.h"
#include "app/LanternAppDelegate.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstance.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/WebEngineSandbox.h"
#include "webserver/ServerMsg.h"
#include "webserver/httpServerEx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

#ifdef MARLOW_HAVE_GALLERY
#include "ui/gallery/Gallery.h"
#endif

namespace {

constexpr char kHeadlessOption[] = "--headless";
constexpr char kGalleryOption[] = "--gallery";
constexpr char kSettingsFile[] = "config.dat";
constexpr char kApplicationName[] = "Marlow";
constexpr char kNotTakenIn[] = "marlow: %s could not be taken in\n";

bool hasOption(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    const bool display = haveDisplay();
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (hasOption(argc, argv, kGalleryOption)) {
#ifdef MARLOW_HAVE_GALLERY
        // The gallery reads its own options; ours is not one of them.
        std::vector<char *> rest;
        for (int i = 0; i < argc; ++i) {
            if (qstrcmp(argv[i], kGalleryOption) != 0)
                rest.push_back(argv[i]);
        }
        int restCount = int(rest.size());
        rest.push_back(nullptr);
        return runGallery(restCount, rest.data());
#else
        fprintf(stderr, "marlow: this build has no gallery\n");
        return 2;
#endif
    }
    const bool headless = hasOption(argc, argv, kHeadlessOption) || !display;
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebEngineSandbox::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARLOW_VERSION));

    Paths::ensureLayout();
    const QStringList handedOver = HandOver::files(app.arguments().mid(1));
    if (!handedOver.isEmpty() && SingleInstance::sendToRunning(handedOver))
        return 0;
    SingleInstance instance;
    instance.listen();

    setServerMsgSink(nullptr);
    auto server = std::make_unique<httpServerEx>();
    char settingsPath[kDocumentPathSize];
    getDocumentPath(settingsPath, kSettingsFile);

    LanternAppDelegate delegate(server.get());
    delegate.settingsPath = QFile::decodeName(settingsPath);
    delegate.applicationDidFinishLaunching(!headless);
    // Handed over as the application comes to the front, after the one-time migration.
    // The one who typed `marlow FILE` is at the terminal: a file that could not be taken is said there.
    for (const QString &file : HandOver::copyIntoInbox(handedOver))
        std::fprintf(stderr, kNotTakenIn, QFile::encodeName(file).constData());
    delegate.applicationDidBecomeActive();
    QObject::connect(&instance, &SingleInstance::filesReceived, &delegate, [&delegate](const QStringList &files) {
        (void)HandOver::copyIntoInbox(files); // a failure is in the log; the others still come in
        delegate.filesHandedOver();
    });

    if (!headless) {
        AppLifecycle lifecycle(&delegate);
        SignalWatcher signalWatcher;
        QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, &app, &QCoreApplication::quit);
        const int result = app.exec();
        delegate.stopServer();
        setServerMsgSink(nullptr);
        return result;
    }

    HeadlessStart start(&delegate);
    delegate.m_start = &start;
    SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, &start, &HeadlessStart::stop);
    QObject::connect(&start, &HeadlessStart::finished, &app, &QCoreApplication::exit);
    start.netTurnOn();

    const int result = app.exec();
    delegate.joinServerThread();
    setServerMsgSink(nullptr);
    return result;
}
