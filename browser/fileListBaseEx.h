#pragma once

#include "browser/fileListBase.h"
#include "ui/DlgCommonEnterDelegate.h"

#include <QPointer>

#include <functional>

class MoviePlayerController;
class ProPlayerController;

// The folder list of local files: adds playing audio and video, the unzip prompt of ".zip" files
// and the password prompt of locked folders.
class fileListBaseEx : public fileListBase, public DlgCommonEnterDelegate
{
    Q_OBJECT
public:
    static const QString kUnzip;          // menu command
    static const QString kCancel;

    explicit fileListBaseEx(QWidget *parent = nullptr);

    // Told of every video player screen a list opens; the application keeps it as its player.
    using PlayerRegistry = std::function<void(ProPlayerController *)>;
    static void setPlayerRegistry(PlayerRegistry registry);

    int openFile(const Item &item) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;

    // Lists the current local folder into the groups (for user_list of local lists): ".." first
    // when below m_path (or always, with parentAtTop), reserved entries left out, the kind
    // filter applied.
    int listLocalFolder(bool parentAtTop = false);

    // The folder password prompt (identifier "openFolder" or "deleteFolder", data the folder);
    // on the tablet in a popover at the anchor, on the phone presented.
    void askPassword(const QString &identifier, const Item &folder, QWidget *anchor);
    // Shows a form: in a popover of the given size at the anchor on the tablet (when there is
    // an anchor), presented on the phone.
    void showForm(DlgCommonEnter *form, QWidget *anchor, const QSize &popoverSize);
    // A form held in this list's popover goes with it; presented ones close themselves.
    void formEnded(DlgCommonEnter *form);
    // "openFolder": the right password enters the folder.
    int onEnterDone(DlgCommonEnter *form) override;
    int onEnterCancel(DlgCommonEnter *form) override;

protected:
    void viewWillAppear(bool animated) override;

private:
    void openMusic(const Item &item);
    void openVideo(const Item &item);
    void playNatively(const Item &item);
    void releaseMoviePlayer();
    QPointer<MoviePlayerController> m_moviePlayer; // the system player's stand-in, while it plays
    Item m_movieItem;                              // the file it plays
};
