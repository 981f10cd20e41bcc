// The connection layer's delimited and exact reads over bytes that arrive in chunks of a size
// the input chooses: whatever comes, a read stays within its capacity, ends its text, and
// hands over every byte exactly once.
#include "FuzzHome.h"
#include "SocketPair.h"

#include "webserver/NetClass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int kMaxReads = 10000;

void require(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    FuzzInput input(data, size);
    const size_t chunk = 1 + input.byte();
    const int capacity = 1 + input.byte() * 4;
    std::string delimiter = input.text();
    if (delimiter.empty())
        delimiter = "\r\n";
    delimiter.erase(std::find(delimiter.begin(), delimiter.end(), '\0'), delimiter.end());
    if (delimiter.empty())
        delimiter = "\n";
    const std::string program = input.text(); // which read comes next
    const std::string stream = input.rest();
    SocketPair pair;
    if (!pair.ok())
        return 0;
    NetClass server;
    server.logInfo = 0;
    server.logReceived = 0;
    server.logSent = 0;
    const int socket = pair.serverEnd();
    if (!server.addConn(socket, kConnClient)) {
        close(socket);
        return 0;
    }
    pair.play(stream, chunk);
    std::vector<char> out(size_t(capacity) + 1);
    std::string seen; // what the reads handed over, delimiters put back
    for (int i = 0; i < kMaxReads && server.findConn(socket); ++i) {
        const uint8_t op = program.empty() ? 0 : uint8_t(program[size_t(i) % program.size()]);
        if (op % 3 == 2) {
            const int n = 1 + op % 17;
            std::vector<char> exact(static_cast<size_t>(n));
            if (!server.readExact(socket, exact.data(), n))
                break;
            seen.append(exact.data(), size_t(n));
            continue;
        }
        memset(out.data(), 'Z', out.size());
        const int result = server.readUntil(socket, out.data(), capacity, delimiter.c_str());
        if (result == -1)
            break;
        require(result == -2 || (result >= 0 && result <= capacity));
        const int stored = result == -2 ? capacity : result;
        require(out[size_t(stored)] == 0);
        seen.append(out.data(), size_t(stored));
        if (result >= 0)
            seen += delimiter;
    }
    // Nothing was invented: what was handed over is a prefix of what was sent.
    require(seen.size() <= stream.size() && stream.compare(0, seen.size(), seen) == 0);
    server.closeAll();
    return 0;
}
