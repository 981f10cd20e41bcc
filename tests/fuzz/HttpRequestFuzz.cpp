// One client's bytes through the whole request handling of the file server: request line,
// headers, query, multipart forms, uploads, deletes, in chunks of a size the input chooses.
#include "FuzzHome.h"
#include "SocketPair.h"

#include "webserver/HttpFileServer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int kMaxSteps = 100000;
constexpr int kQuietPolls = 3;   // nothing more comes: the client is done
constexpr int kClientPollMs = 50;
constexpr int kLimitMs = 2000;   // the server's own limits, short enough for a fuzzer

void write(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The same small disk before every input, so that one input's deletes do not change the next.
void makeRoot(const std::string &root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root + "docs/inner", error);
    fs::create_directories(root + "empty", error);
    write(root + "a.txt", "a text");
    write(root + "docs/b.jpg", "not a picture");
    write(root + "docs/inner/c.bin", std::string(3000, 'c'));
    write(root + "index.html", "<p>a page</p>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    static const std::string root = fuzzHome() + "/root/";
    makeRoot(root);
    FuzzInput input(data, size);
    const size_t chunk = 1 + size_t(input.byte()) * 64;
    SocketPair pair;
    if (!pair.ok())
        return 0;
    HttpFileServer server;
    snprintf(server.rootPath, kTextSize, "%s", root.c_str());
    server.logInfo = 0;
    server.idleTimeoutMs = kLimitMs;
    server.headDeadlineMs = kLimitMs;
    const int socket = pair.serverEnd();
    if (!server.addConn(socket, kConnClient)) {
        close(socket);
        return 0;
    }
    pair.play(input.rest(), chunk);
    int quiet = 0;
    for (int step = 0; step < kMaxSteps && server.findConn(socket) && quiet < kQuietPolls; ++step) {
        pollfd fd{socket, POLLIN, 0};
        if (poll(&fd, 1, kClientPollMs) > 0) {
            quiet = 0;
            server.handleEvent(socket, kEventRead);
        } else {
            ++quiet;
        }
    }
    server.closeAll();
    return 0;
}
