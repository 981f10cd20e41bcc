#include "remote/OAuthWebController.h"

#include "catalog/serverInfoCell.h"
#include "clients/KanboxClient.h"
#include "remote/fileServerkanbox.h"
#include "platform/Localizer.h"
#include "platform/NetworkActivity.h"
#include "platform/SystemLog.h"
#include "platform/ui/NavigationItem.h"
#include "ui/CustomizeViewControllerDelegate.h"

#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

const QString OAuthWebController::kCancel = QStringLiteral("cancel");
const QString OAuthWebController::kRegister = QStringLiteral("register");
const QString OAuthWebController::kWebView = QStringLiteral("oauthWebView");

namespace {
const QString kTitle = QStringLiteral("酷盘");
const QString kCancelTitle = QStringLiteral("取消");
const QString kRegisterTitle = QStringLiteral("注册");
const QString kCodeMarker = QStringLiteral("code=");

// Asks the page before every navigation, redirects included.
class OAuthPage : public QWebEnginePage
{
public:
    OAuthPage(QWebEngineProfile *profile, OAuthWebController *owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        // Unknown schemes reach this page so the redirect can be caught; any other is refused
        // here rather than handed to the desktop.
        const QString scheme = url.scheme();
        if (!url.toString().startsWith(KanboxClient::kRedirect) && scheme != QLatin1String("http") &&
            scheme != QLatin1String("https") && scheme != QLatin1String("about") && scheme != QLatin1String("data"))
            return false;
        return m_owner->shouldStartLoad(url);
    }

private:
    OAuthWebController *m_owner;
};
} // namespace

OAuthWebController::OAuthWebController(std::shared_ptr<serverInfoCell> record, QWidget *parent)
    : CustomizeViewController(parent), m_record(std::move(record))
{
    setTitle(kTitle);
    navigationItem()->setTitle(kTitle);
}

OAuthWebController::~OAuthWebController()
{
    if (m_web)
        NetworkActivity::setVisible(false);
    // The page goes before the profile it was made on.
    if (m_web)
        delete m_web->page();
}

void OAuthWebController::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    CVCsetLeftSystemTextButton(kCancel, localizedString(kCancelTitle));
    CVCsetRightSystemTextButton(kRegister, localizedString(kRegisterTitle));
    // A profile of its own, kept in memory: nothing of the page is cached between pages.
    auto *profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_web = new QWebEngineView(view());
    m_web->setObjectName(kWebView);
    m_web->setPage(new OAuthPage(profile, this));
    m_web->setGeometry(view()->rect());
    m_web->setZoomFactor(1.0);
    // The redirect's scheme is no web scheme: the engine asks the page about it only when
    // unknown schemes may be followed; the page then keeps it (see shouldStartLoad).
    m_web->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    connect(m_web, &QWebEngineView::loadStarted, this, [] { NetworkActivity::setVisible(true); });
    connect(m_web, &QWebEngineView::loadFinished, this, [] { NetworkActivity::setVisible(false); });
    m_web->load(QUrl(KanboxClient::authorizationUrl()));
}

void OAuthWebController::resizeEvent(QResizeEvent *event)
{
    CustomizeViewController::resizeEvent(event);
    if (m_web)
        m_web->setGeometry(view()->rect());
}

void OAuthWebController::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kCancel)
        dismissModalViewControllerAnimated(true);
    else if (identifier == kRegister)
        QDesktopServices::openUrl(QUrl(KanboxClient::registrationUrl()));
}

bool OAuthWebController::shouldStartLoad(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!text.startsWith(KanboxClient::kRedirect))
        return true;
    const qsizetype at = text.indexOf(kCodeMarker);
    if (at < 0)
        return true;
    takeCode(text.mid(at + kCodeMarker.size()));
    return false;
}

bool OAuthWebController::takeCode(const QString &code)
{
    auto *browser = qobject_cast<fileServerkanbox *>(m_record->con.data());
    if (browser)
        browser->authorizationCode = code;
    m_record->authorizationCode = code;
    KanboxClient::Tokens tokens;
    if (!KanboxClient::exchangeCode(code, tokens)) {
        systemLog(QStringLiteral("OAuthWebController: the service gave no token for the code"));
        emit finished(false);
        return false;
    }
    // The lifetime is not read here: the browser renews at its first use.
    if (browser) {
        browser->accessToken = tokens.access;
        browser->refreshToken = tokens.refresh;
        browser->accessTokenExpires = 0;
    }
    m_record->accessToken = tokens.access;
    m_record->refreshToken = tokens.refresh;
    KanboxClient::Info info;
    if (KanboxClient::info(tokens.access, info)) {
        m_record->username = info.email;
        m_record->sizeCount = info.quota;
        m_record->sizeUsed = info.used;
        if (browser) {
            browser->m_username = info.email;
            browser->sizeCount = info.quota;
            browser->sizeUsed = info.used;
        }
    }
    m_record->save();
    if (custDelegate)
        custDelegate->CustomizeViewControllerOnCommand(this, kLogined);
    emit finished(true);
    dismissModalViewControllerAnimated(true);
    return true;
}
