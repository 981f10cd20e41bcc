// One catalog for the window and the web pages: a password set in My Files locks the folder on
// the pages, and the pages' unlock never opens it in the window.
#include "../browser/MyFilesTest.h"
#include "TestHttpClient.h"

#include "webserver/httpServerEx.h"

#include <atomic>
#include <thread>

namespace {
constexpr char kPassword[] = "Window-Key";

bool isPasswordPage(const HttpAnswer &answer)
{
    return answer.status == 200 && QString::fromUtf8(answer.body).contains("name=\"textfield\"");
}
} // namespace

class MyFilesWebLockTest : public MyFilesTest
{
protected:
    void SetUp() override
    {
        MyFilesTest::SetUp();
        server = std::make_unique<httpServerEx>();
        ASSERT_EQ(QFile::decodeName(server->rootPath), wifi);
        ASSERT_EQ(server->startListen(0, "127.0.0.1"), 1);
        port = server->listenPort();
        run = 1;
        server->runFlag = &run;
        poller = std::thread([this] {
            while (run.load())
                server->pollOnce();
            server->closeAll();
        });
    }
    void TearDown() override
    {
        run = 0;
        if (poller.joinable())
            poller.join();
        server.reset();
        MyFilesTest::TearDown();
    }
    TestHttpClient client() const { return TestHttpClient(port); }

    std::unique_ptr<httpServerEx> server;
    int port = 0;
    std::atomic<int> run{0};
    std::thread poller;
};

TEST_F(MyFilesWebLockTest, AFolderLockedInTheWindowIsLockedOnThePagesAndTheirUnlockStaysThere)
{
    start(wifi);
    files->onAddFolder();
    settle();
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "name", "Vault");
    tap(valueControl<QWidget>(dialog, "commonPasswordSwitch"));
    type(dialog, "commonPassword", kPassword);
    type(dialog, "commonConfirmPassword", kPassword);
    tapDone(dialog);
    ASSERT_TRUE(QFileInfo(wifi + "Vault").isDir());
    write(wifi + "Vault/plan.txt", "the plan");

    // The pages ask for the window's password before anything below the folder.
    EXPECT_TRUE(QString::fromUtf8(client().get("/").body).contains("Vault"));
    EXPECT_TRUE(isPasswordPage(client().get("/Vault/")));
    EXPECT_TRUE(isPasswordPage(client().get("/Vault/plan.txt")));
    EXPECT_TRUE(isPasswordPage(client().post("/Vault/index.html", {{"textfield", "", "window-key"}})));
    const HttpAnswer unlocked = client().post("/Vault/index.html", {{"textfield", "", kPassword}});
    ASSERT_FALSE(isPasswordPage(unlocked));
    EXPECT_TRUE(QString::fromUtf8(unlocked.body).contains("plan.txt"));
    const QByteArray setCookie = unlocked.header("Set-Cookie");
    ASSERT_FALSE(setCookie.isEmpty());
    const QByteArray cookie = "Cookie: " + setCookie.left(setCookie.indexOf(';'));
    EXPECT_EQ(client().get("/Vault/plan.txt", {cookie}).body, QByteArray("the plan"));

    // The window still asks: the web's unlock is the browser's, not the owner's.
    tapItem("Vault");
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(files->getCurPath(), wifi);
    type(prompt, "password", kPassword);
    tapDone(prompt);
    EXPECT_EQ(files->getCurPath(), wifi + "Vault/");

    // Switching the password off in the window opens the folder on the pages too.
    tapItem("..");
    openItemMenu("Vault");
    tapMenu("Edit");
    dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    type(dialog->m_pwCon, "password", kPassword);
    tapDone(dialog);
    tap(valueControl<QWidget>(dialog, "commonPasswordSwitch"));
    tapDone(dialog);
    EXPECT_EQ(client().get("/Vault/plan.txt").body, QByteArray("the plan"));
}
