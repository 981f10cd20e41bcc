#pragma once

#include "ui/CustomizeViewController.h"
#include "ui/CustomizeViewControllerDelegate.h"

#include <QUrl>

#include <memory>

class QWebEngineView;
class serverInfoCell;

// The page shown when a Kanbox account is added: the service's authorization page in a web
// view; the out-of-band redirect's code is exchanged for tokens, the account's e-mail address
// and quota are read, the record is saved and the server list hears "logined".
class OAuthWebController : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kCancel;
    static const QString kRegister;
    static constexpr ScreenCommand kLogined = ScreenCommand::Logined;
    static const QString kWebView;

    explicit OAuthWebController(std::shared_ptr<serverInfoCell> record, QWidget *parent = nullptr);
    ~OAuthWebController() override;

    std::shared_ptr<serverInfoCell> m_record;

    // Whether the web view loads the navigation; the redirect with a code is caught instead.
    bool shouldStartLoad(const QUrl &url);
    // The steps after the code: tokens, account info, save, "logined", close. False (and the
    // page stays) when the service gave no token.
    bool takeCode(const QString &code);

    void CVCuser_onButton(const QString &identifier) override;
    QWebEngineView *webView() const { return m_web; }

signals:
    void finished(bool ok); // for tests

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWebEngineView *m_web = nullptr;
};
