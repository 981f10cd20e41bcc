// The cloud accounts through their screens, against the fake services: the Kanbox authorization
// page in the real web view up to the account's row in the Servers tab.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "clients/FakeService.h"
#include "clients/OAuthWebController.h"
#include "clients/RegisterClients.h"
#include "clients/fileServerkanbox.h"
#include "platform/ui/Label.h"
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
    // A Kanbox account as the authorization page leaves it, opened from the Servers tab.
    fileServerkanbox *openKanbox()
    {
        serverInfoCell record;
        record.server = QStringLiteral("kanbox");
        record.username = QStringLiteral("bob@kanbox.test");
        record.refreshToken = QStringLiteral("R1");
        record.save();
        showTab();
        select->relist();
        auto *browser = qobject_cast<fileServerkanbox *>(select->browserOf(*select->logined.value(0)));
        if (!browser)
            return nullptr;
        QSignalSpy listed(browser, &fileListBase::listFinished);
        select->openAccount(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && browser->list_t == 0; }, kWaitMs));
        return browser;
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

namespace {
// The service refuses a copy and a delete in the bodies of answers whose status is 200, and the
// bodies come late: the run still ends with both in the errors list and the banner shown.
TEST_F(CloudScreens, KanboxRefusalsInLateBodiesShowTheBannerAtTheEndOfTheirRun)
{
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    ASSERT_TRUE(startKanbox(fake, {QStringLiteral("--refresh-token"), QStringLiteral("R1"), QStringLiteral("--copy-status"),
                                   QStringLiteral("error_space_full"), QStringLiteral("--body-delay"),
                                   QStringLiteral("0.4")}));
    fake.put(QStringLiteral("a.txt"), "a");
    fileServerkanbox *kanbox = openKanbox();
    ASSERT_NE(kanbox, nullptr);
    auto copied = std::make_shared<fileInfoCell>();
    copied->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/a.txt"));
    auto gone = std::make_shared<fileInfoCell>();
    gone->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/gone.txt"));
    kanbox->queueEntry(kanbox, fileListBase::kActServerCopy, copied, QStringLiteral("/"));
    kanbox->queueEntry(kanbox, fileListBase::kActDelete, gone, QString());

    // What the listing that ends the run shows.
    int listedErrors = -1;
    bool bannerShown = false;
    QString bannerText;
    QObject::connect(kanbox, &fileListBase::listFinished, kanbox, [&] {
        if (kanbox->execute_t || listedErrors >= 0)
            return;
        listedErrors = int(kanbox->errorFiles.size());
        auto *banner = kanbox->findChild<QWidget *>(fileListBase::kErrorBanner);
        bannerShown = banner && banner->isVisible();
        if (auto *title = banner ? banner->findChild<Label *>(fileListBase::kErrorTitle) : nullptr)
            bannerText = title->text();
    });
    kanbox->executeStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedErrors >= 0; }, kWaitMs));
    EXPECT_EQ(listedErrors, 2);
    EXPECT_TRUE(bannerShown);
    EXPECT_EQ(bannerText, QStringLiteral("2 files upload/delete failed."));
    EXPECT_EQ(kanbox->executeCount, 0);
    ASSERT_EQ(kanbox->errorFiles.size(), 2);
    EXPECT_EQ(kanbox->errorFiles[0]->actResultString, QStringLiteral("{\"status\":\"error_space_full\"}"));
    EXPECT_EQ(kanbox->errorFiles[1]->actResultString, QStringLiteral("{\"status\":\"error_not_found\"}"));
}
} // namespace
