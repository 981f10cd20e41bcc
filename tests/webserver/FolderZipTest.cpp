// A folder as a ZIP archive over a real socket: what arrives is a whole archive that Python's
// zipfile reads back byte for byte, and a client that leaves in the middle frees its worker.
#include "WebServerFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr int kWaitMs = 20000;

// name, size and a checksum of every entry the archive holds, one line each, sorted; "bad"
// when any entry's CRC fails.
std::string listArchive(const std::string &bytes)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath("a.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "<unwritable>";
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    QProcess python;
    python.start("python3", {"-c",
                             "import hashlib, sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "if z.testzip() is not None: print('bad')\n"
                             "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                             "    print(i.filename, i.file_size, hashlib.sha1(z.read(i)).hexdigest()[:12])\n",
                             path});
    python.waitForFinished(kWaitMs);
    return python.readAllStandardOutput().toStdString() + python.readAllStandardError().toStdString();
}

std::string line(const std::string &name, const std::string &content)
{
    QProcess sha;
    sha.start("python3", {"-c", "import hashlib, sys; print(hashlib.sha1(sys.stdin.buffer.read()).hexdigest()[:12])"});
    sha.write(content.data(), qint64(content.size()));
    sha.closeWriteChannel();
    sha.waitForFinished(kWaitMs);
    return name + " " + std::to_string(content.size()) + " " + sha.readAllStandardOutput().trimmed().toStdString() + "\n";
}

bool waitFor(const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string pattern(size_t size, char seed)
{
    std::string out(size, 0);
    for (size_t i = 0; i < size; ++i)
        out[i] = char(seed + (i * 131 + i / 4099) % 251);
    return out;
}

} // namespace

class FolderZip : public WebServerFixture
{
};

TEST_F(FolderZip, TheArchiveHoldsEveryFileWholeAcrossManyPieces)
{
    // Larger than the sending buffers together, stored and deflated, in a folder below.
    const std::string clip = pattern(5 * 1024 * 1024 + 17, 'a');
    const std::string film = pattern(3 * 1024 * 1024, 'f');
    const std::string text = std::string(300000, 't') + "end";
    write("album/clip.mp4", clip);
    write("album/inner/film.mov", film);
    write("album/notes.txt", text);
    write("album/empty.bin", "");
    start();
    TestClient client(port());
    ASSERT_TRUE(client.send(getRequest("/album/?act=zip")));
    const HttpResponse answer = parseResponse(client.readAll());
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), "application/zip");
    const std::string expected = line("clip.mp4", clip) + line("empty.bin", "") + "inner/ 0 da39a3ee5e6b\n" +
                                 line("inner/film.mov", film) + line("notes.txt", text);
    EXPECT_EQ(listArchive(answer.body), expected);
}

TEST_F(FolderZip, AClientThatLeavesInTheMiddleFreesItsWorker)
{
    for (int i = 0; i < 6; ++i)
        write("album/clip" + std::to_string(i) + ".mp4", pattern(4 * 1024 * 1024, char('a' + i)));
    write("page.txt", "still here");
    start();
    {
        TestClient client(port());
        ASSERT_TRUE(client.send(getRequest("/album/?act=zip")));
        char some[65536];
        ASSERT_GT(recv(client.socket(), some, sizeof some, 0), 0);
    } // closed after the first bytes
    EXPECT_EQ(get("/page.txt").body, "still here");
    EXPECT_TRUE(waitFor([&] { return server->busyWorkers() == 0; }));
    EXPECT_EQ(get("/page.txt").body, "still here");
}
