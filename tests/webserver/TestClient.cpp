/*
 * Implements the test client and the request and response helpers declared in TestClient.h. A
 * TestClient owns one connected socket with 20-second send and receive timeouts. readResponse
 * keeps any bytes past one response in m_buffered, and readAll starts from that buffer, so the two
 * can be mixed on one keep-alive connection. parseResponse splits raw bytes at the first blank
 * line, and header searches the head it leaves. The request builders return complete raw requests;
 * their extraHeaders are pasted in among the headers, so each must end in \r\n.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

constexpr int kSafetyWaitSeconds = 20;

// Offset just past the blank line ending the head, or npos. For "HTTP/1.0 200 OK\r\n\r\nhi" the
// blank line starts at 15, so this gives 19, where the body begins.
size_t headerEnd(const std::string &raw)
{
    const size_t end = raw.find("\r\n\r\n");
    return end == std::string::npos ? end : end + 4;
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TestClient::TestClient(int port, const char *source) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (source) {
        // Another loopback address is another client to the server: 127.0.0.0/8 is all local.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        if (bind(m_fd.get(), reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            // A failed bind or connect leaves no descriptor, which connected() reports as false.
            m_fd.reset();
            return;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        m_fd.reset();
        return;
    }
    // These timeouts end a blocked recv or send with an error after 20 s, which the read loops
    // treat like a close.
    timeval wait{kSafetyWaitSeconds, 0};
    setsockopt(m_fd.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(m_fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

std::string loopbackPeer(int n)
{
    return "127.0.1." + std::to_string(n + 1);
}

bool TestClient::send(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process. Partial writes advance done and loop.
        const ssize_t n = ::send(m_fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string TestClient::readAll()
{
    // Bytes readResponse already pulled in but did not return come first.
    std::string result = std::move(m_buffered);
    m_buffered.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = recv(m_fd.get(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(chunk, size_t(n));
    }
    return result;
}

std::string TestClient::readResponse()
{
    char chunk[65536];
    for (;;) {
        const size_t end = headerEnd(m_buffered);
        if (end != std::string::npos) {
            const HttpResponse head = parseResponse(m_buffered.substr(0, end));
            const std::string length = head.header("Content-Length");
            // want is the head plus the declared body; without Content-Length only the head
            // counts. E.g. a 40-byte head, Content-Length 5 and 50 buffered bytes return the first
            // 45 and keep 5 for the next call.
            const size_t want = end + (length.empty() ? 0 : std::stoul(length));
            if (m_buffered.size() >= want) {
                std::string one = m_buffered.substr(0, want);
                m_buffered.erase(0, want);
                return one;
            }
        }
        const ssize_t n = recv(m_fd.get(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // On close, error or timeout, whatever is buffered is returned, possibly an incomplete
            // response.
            std::string rest = std::move(m_buffered);
            m_buffered.clear();
            return rest;
        }
        m_buffered.append(chunk, size_t(n));
    }
}

bool TestClient::closedWithoutAnswer()
{
    char byte;
    const ssize_t n = recv(m_fd.get(), &byte, 1, 0);
    // Only an orderly close (0) or a reset counts; a byte received, or a timeout (-1 with another
    // errno), does not.
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

void TestClient::shutdownWrite()
{
    shutdown(m_fd.get(), SHUT_WR);
}

std::string HttpResponse::header(const std::string &name) const
{
    const std::string wanted = lower(name) + ":";
    // Starts at the end of the status line, so the status line itself is never matched.
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        const size_t end = head.find("\r\n", start + 2);
        const std::string line = head.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        // Case-insensitive starts-with test against e.g. "content-type:". Leading spaces of the
        // value are then dropped, so "Content-Type: text/html" gives "text/html".
        if (lower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            return value;
        }
        // end is npos after the last line, which ends the loop.
        start = end;
    }
    return "";
}

HttpResponse parseResponse(const std::string &raw)
{
    HttpResponse response;
    const size_t end = headerEnd(raw);
    // Without a blank line the whole input is the head and the body is empty.
    response.head = end == std::string::npos ? raw : raw.substr(0, end);
    response.body = end == std::string::npos ? "" : raw.substr(end);
    response.statusLine = response.head.substr(0, response.head.find("\r\n"));
    const size_t space = response.statusLine.find(' ');
    // The number after the first space: "HTTP/1.0 413 Payload_Too_Large" gives 413; with no space,
    // status stays 0.
    if (space != std::string::npos)
        response.status = atoi(response.statusLine.c_str() + space + 1);
    return response;
}

HttpResponse exchange(int port, const std::string &raw)
{
    // A fresh connection per call, closed when client goes out of scope.
    TestClient client(port);
    client.send(raw);
    return parseResponse(client.readResponse());
}

std::string getRequest(const std::string &target, const std::string &extraHeaders)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

std::string postRequest(const std::string &target, const std::vector<FormField> &fields,
                        const std::string &extraHeaders)
{
    std::string body;
    for (const FormField &field : fields) {
        // Each part opens with a delimiter line; file parts add filename and a Content-Type, plain
        // fields only the name.
        body += std::string("--") + kTestBoundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + field.name + "\"";
        if (!field.fileName.empty())
            body += "; filename=\"" + field.fileName + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + field.data + "\r\n";
    }
    // The closing delimiter ends the body, and Content-Length below is computed from the finished
    // body.
    body += std::string("--") + kTestBoundary + "--\r\n";
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: multipart/form-data; boundary=" + kTestBoundary + "\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

std::string putRequest(const std::string &target, const std::string &body, const std::string &extraHeaders,
                       long length)
{
    // Sent as a POST. A length of -1 declares the real body size; any other value is declared as
    // given while the body is still sent whole.
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(length < 0 ? long(body.size()) : length) +
           "\r\n\r\n" + body;
}

std::string jsonValue(const std::string &json, const std::string &key)
{
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return "<none>";
    // Skips the quote, key, quote and colon: in {"name":"a.txt","size":3}, "size" is found at 16
    // and its value starts at 23.
    size_t from = at + key.size() + 3;
    // A quoted value is read up to the next quote character; any other value runs to the next
    // comma or closing brace, giving "3" in that example.
    if (json[from] == '"')
        return json.substr(from + 1, json.find('"', from + 1) - from - 1);
    return json.substr(from, json.find_first_of(",}", from) - from);
}
