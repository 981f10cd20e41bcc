#pragma once

#include "browser/fileListBase.h"

#include <QPointer>

#include <functional>

class MoviePlayerController;
class ProPlayerController;

// The folder list of local files: adds playing audio and video, the unzip prompt of ".zip" files
// and the password prompt of locked folders.
class fileListBaseEx : public fileListBase
{
    Q_OBJECT
public:
    static const QString kFolderPassword; // input box identifier
    static const QString kUnzip;          // menu command
    static const QString kCancel;

    explicit fileListBaseEx(QWidget *parent = nullptr);

    // Told of every video player screen a list opens; the application keeps it as its player.
    using PlayerRegistry = std::function<void(ProPlayerController *)>;
    static void setPlayerRegistry(PlayerRegistry registry);

    int openFile(const Item &item) override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;

    // Lists the current local folder into the groups (for user_list of local lists): ".." first
    // when below m_path (or always, with parentAtTop), reserved entries left out, the kind
    // filter applied.
    int listLocalFolder(bool parentAtTop = false);

protected:
    void viewWillAppear(bool animated) override;

private:
    void enterLockedFolder(const Item &item);
    void openMusic(const Item &item);
    void openVideo(const Item &item);
    void playNatively(const Item &item);
    void releaseMoviePlayer();
    QPointer<MoviePlayerController> m_moviePlayer; // the system player's stand-in, while it plays
    Item m_movieItem;                              // the file it plays
    QList<Item> m_pendingFolders; // the locked folder the password box is asking for
};
