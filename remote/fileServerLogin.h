#pragma once

#include "remote/fileServerBaseDelegate.h"
#include "ui/DlgCommonEnter.h"

#include <QPointer>

#include <memory>

class DlgCommonEnterDelegate;
class serverInfoCell;

namespace platform {
class Label;
class View;
}

// The login form of an account kind: URL (only for "webdav"), user name and password, and a
// "Login" button. A login that ends well saves the record and tells the owner (onEnterDone);
// one that fails shows the browser's text and keeps the form open.
class fileServerLogin : public DlgCommonEnter, public fileServerBaseDelegate
{
    Q_OBJECT
public:
    static const QString kUrl;
    static const QString kUsername;
    static const QString kPassword;
    static const QString kLogin;
    static const QString kWaitPanel;
    static const QString kLoginButtonPicture;
    static const QString kFolderNote; // the label under the fields naming the folder used

    fileServerLogin(std::shared_ptr<serverInfoCell> record, QWidget *parent = nullptr);

    std::shared_ptr<serverInfoCell> m_record;
    DlgCommonEnterDelegate *owner = nullptr;

    // "https://" in front unless the URL starts with http:// or https:// and goes on; a "/" at
    // the end.
    static QString normalizeUrl(const QString &url);
    // The folder a "webdav" login reads: the normalised URL followed by the user name, as the
    // client addresses it; "" without a URL or a name.
    static QString folderUrl(const QString &url, const QString &username);

    void onLogin();
    bool isLocked() const;

    void fileServerLoginOk(fileServerBase *browser) override;
    void fileServerLoginError(fileServerBase *browser, const QString &error) override;

    int user_onDone() override;
    // Cancel (or Escape) gives up the login and goes back to the list; nothing is stored.
    int user_onCancel() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    fileServerBase *browser() const;
    void lock();
    void unlock();
    void stopListening();
    void showFolderNote();
    bool m_locked = false;
    QPointer<platform::View> m_wait;
    QPointer<platform::Label> m_folderNote;
    QPointer<QWidget> m_footer;
};
