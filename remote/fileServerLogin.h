#pragma once

#include "remote/fileServerBaseDelegate.h"
#include "ui/DlgCommonEnter.h"

#include <QPointer>

#include <memory>

class DlgCommonEnterDelegate;
class serverInfoCell;

namespace platform {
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

    fileServerLogin(std::shared_ptr<serverInfoCell> record, QWidget *parent = nullptr);

    std::shared_ptr<serverInfoCell> m_record;
    DlgCommonEnterDelegate *owner = nullptr;

    // "https://" in front unless the URL starts with http:// or https:// and goes on; a "/" at
    // the end.
    static QString normalizeUrl(const QString &url);

    void onLogin();
    bool isLocked() const;

    void fileServerLoginOk(fileServerBase *browser) override;
    void fileServerLoginError(fileServerBase *browser, const QString &error) override;

    int user_onDone() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    fileServerBase *browser() const;
    void lock();
    void unlock();
    void stopListening();
    bool m_locked = false;
    QPointer<platform::View> m_wait;
};
