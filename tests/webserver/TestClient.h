#pragma once

#include "webserver/UniqueFd.h"

#include <string>
#include <vector>

// A plain TCP client on 127.0.0.1 for protocol tests. Reads give up after a generous safety
// wait so that a server fault fails the test instead of hanging it.
class TestClient
{
public:
    // source: the loopback address to connect from (127.0.0.2 is another client); null: any.
    explicit TestClient(int port, const char *source = nullptr);
    bool connected() const { return m_fd.valid(); }
    bool send(const std::string &bytes);
    std::string readAll();      // until the server closes (or the safety wait)
    std::string readResponse(); // one response: headers and Content-Length bytes of body
    bool closedWithoutAnswer(); // the server closed and sent nothing
    void shutdownWrite();
    void close() { m_fd.reset(); }
    int socket() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
    std::string m_buffered;
};

// One response, split.
struct HttpResponse
{
    int status = 0;
    std::string statusLine;
    std::string head;
    std::string body;
    std::string header(const std::string &name) const; // value, "" when absent
};

HttpResponse parseResponse(const std::string &raw);
// The loopback address of the n-th of several client machines: 127.0.1.(n + 1).
std::string loopbackPeer(int n);
// Connects, sends raw, reads one response (by its Content-Length, else until closed).
HttpResponse exchange(int port, const std::string &raw);
std::string getRequest(const std::string &target, const std::string &extraHeaders = "");
// A multipart POST; each part is {field name, file name ("" for a plain field), data}.
struct FormField
{
    std::string name;
    std::string fileName;
    std::string data;
};
std::string postRequest(const std::string &target, const std::vector<FormField> &fields,
                        const std::string &extraHeaders = "");
constexpr char kTestBoundary[] = "----MarlowTestBoundary7MA4YWxkTrZu0gW";
// The multiple-file page's mark on its own requests.
constexpr char kScriptHeader[] = "X-Marlow-Upload: 1\r\n";
// A POST whose body is the file itself (the page's act=put); length: a declared Content-Length
// other than the body's, when not -1.
std::string putRequest(const std::string &target, const std::string &body,
                       const std::string &extraHeaders = kScriptHeader, long length = -1);
// The value of key in a flat JSON answer, a string without its quotes; "<none>" when absent.
std::string jsonValue(const std::string &json, const std::string &key);
