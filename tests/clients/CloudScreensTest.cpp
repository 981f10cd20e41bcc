// The cloud accounts through their screens, against the fake services: the Kanbox authorization
// page in the real web view up to the account's row in the Servers tab.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "clients/FakeService.h"
#include "clients/OAuthWebController.h"
#include "clients/RegisterClients.h"
#include "clients/fileServerkanbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerSelect.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace platform;

namespace {
constexpr int kWaitMs = 20000;
constexpr int kKanboxRow = 6; // in the add list

class CloudScreens : public TempHomeTest
{
protected:
    void SetUp() override
    {
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        registerClients();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerKinds::clearFactories();
        fileInfo::setInstance(nullptr);
        for (const char *name : {"MARLOW_IDIOM", "MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST",
                                 "MARLOW_KANBOX_UPLOAD_HOST", "MARLOW_KANBOX_CLIENT_ID",
                                 "MARLOW_KANBOX_CLIENT_SECRET"})
            qunsetenv(name);
    }
    bool startKanbox(FakeService &fake, const QStringList &arguments = {})
    {
        qputenv("MARLOW_KANBOX_CLIENT_ID", "0123456789abcdef0123456789abcdef");
        qputenv("MARLOW_KANBOX_CLIENT_SECRET", "fedcba9876543210fedcba9876543210");
        if (!fake.start(arguments))
            return false;
        for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
            qputenv(name, fake.url().toLatin1());
        return true;
    }
    fileServerSelect *showTab()
    {
        window = std::make_unique<Window>();
        select = new fileServerSelect(window.get());
        stack = new NavigationController(select, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return select;
    }
    // Runs a script in the page and waits for its answer.
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }
    fileInfo catalog;
    std::unique_ptr<Window> window;
    fileServerSelect *select = nullptr;
    NavigationController *stack = nullptr;
};

TEST_F(CloudScreens, TheKanboxAuthorizationPageAddsTheAccountToTheServersTab)
{
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    ASSERT_TRUE(startKanbox(fake));
    showTab();
    select->addKind(kKanboxRow);
    OAuthWebController *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
            page = nav ? qobject_cast<OAuthWebController *>(nav->topViewController()) : nullptr;
            return page && page->webView();
        },
        kWaitMs));
    QPointer<OAuthWebController> alive(page);
    QSignalSpy finished(page, &OAuthWebController::finished);
    int infosBeforeClosing = -1;
    QObject::connect(page, &OAuthWebController::finished, page,
                     [&] { infosBeforeClosing = fake.count(QStringLiteral("GET /0/info")); });
    QWebEngineView *web = page->webView();
    // The service's own form, as a person fills it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(web->page(), QStringLiteral("!!document.getElementById('approve')")).toBool(); },
        kWaitMs));
    EXPECT_EQ(fake.count(QStringLiteral("GET /0/auth")), 1);
    evaluate(web->page(), QStringLiteral("document.getElementById('email').value = 'bob@kanbox.test';"
                                         "document.getElementById('password').value = 'secret';"
                                         "document.getElementById('approve').click(); 1"));
    // The service redirects to the out-of-band address with the code; the page takes it from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token grant_type=authorization_code")), 1);
    EXPECT_EQ(infosBeforeClosing, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, kWaitMs)); // closed

    // The Servers tab lists it, with the account's e-mail address and quota (asked for again
    // when the tab shows).
    ASSERT_EQ(select->logined.size(), 1);
    const auto record = select->logined[0];
    EXPECT_EQ(record->server, QStringLiteral("kanbox"));
    EXPECT_EQ(record->username, QStringLiteral("bob@kanbox.test"));
    EXPECT_EQ(record->sizeCount, qint64(1) << 31);
    EXPECT_FALSE(record->authorizationCode.isEmpty());
    EXPECT_EQ(select->m_list->numberOfRowsInSection(0), 1);
    QList<std::shared_ptr<serverInfoCell>> stored;
    catalog.serverList(stored);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->username, QStringLiteral("bob@kanbox.test"));
    EXPECT_EQ(stored[0]->refreshToken, record->refreshToken);

    // Its browser lists with the tokens the page got.
    fake.put(QStringLiteral("hello.txt"), "hi");
    auto *browser = qobject_cast<fileServerkanbox *>(select->browserOf(*record));
    ASSERT_NE(browser, nullptr);
    QSignalSpy listed(browser, &fileListBase::listFinished);
    select->openAccount(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && browser->list_t == 0; }, kWaitMs));
    ASSERT_FALSE(browser->shownGroups().isEmpty());
    EXPECT_EQ(browser->shownGroups()[0][0]->fullName, QStringLiteral("hello.txt"));
    EXPECT_EQ(fake.count(QStringLiteral("REFUSED")), 0) << fake.requests().join(QLatin1Char('\n')).toStdString();
}
} // namespace
