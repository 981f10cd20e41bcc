/*
 * Records each hook the file server calls as a Call in `calls`, then hands the request, access and
 * field hooks on to HttpFileServer, so tests see what was decided while most answers stay the base
 * server's own. Thumbnails are only recorded. The password page and the icon are answered with
 * fixed small bodies. checkAccess also keeps the last non-empty Cookie line and lets an optional
 * accessRule take the place of the base decision. onGet keeps the parsed query pairs of the latest
 * GET.
 */
#include "ProbeServer.h"

#include "webserver/FormPart.h"

#include <cstring>

namespace {
constexpr char kPasswordPageBody[] = "<html>password page</html>";
constexpr char kWrongPasswordBody[] = "<html>password page: Password error!</html>";
constexpr char kIconBody[] = "ICON";
} // namespace

ProbeServer::ProbeServer(const std::string &root)
{
    // snprintf bounds the copy to kTextSize, so a longer root is cut short but still ends with a
    // NUL.
    snprintf(rootPath, kTextSize, "%s", root.c_str());
}

int ProbeServer::onGet(int socket, const char *folder, const char *name, const char *ext)
{
    calls.push_back({"get", folder, name, ext, ""});
    // Cleared on every GET, so the pairs belong to the latest GET only, and a GET with no query
    // leaves the list empty.
    lastQuery.clear();
    // The names and values from rq() are parallel arrays, both read up to queryCount.
    for (int i = 0; i < rq().queryCount; ++i)
        lastQuery.emplace_back(rq().queryNames[i], rq().queryValues[i]);
    return HttpFileServer::onGet(socket, folder, name, ext);
}

int ProbeServer::checkAccess(int socket, const char *fullPath, const char *folder,
                             const char *name, const char *ext, const char *method)
{
    // The detail is the method, a space, then the full path, for example "GET <root>locked/a.txt",
    // which the access-hook test compares against.
    calls.push_back({"access", folder, name, ext, std::string(method) + " " + fullPath});
    char cookie[kTextSize];
    getHeaderLine(cookie, "Cookie");
    // Only a non-empty line replaces lastCookie, so a later request without a Cookie leaves the
    // earlier value in place.
    if (cookie[0])
        lastCookie = cookie;
    // The rule's result is returned as is and the base check is skipped entirely, so a rule that
    // answers the request must also close or finish it itself.
    if (accessRule)
        return accessRule(*this, socket, fullPath);
    return HttpFileServer::checkAccess(socket, fullPath, folder, name, ext, method);
}

void ProbeServer::makeThumbnail(const char *path)
{
    calls.push_back({"thumb", "", "", "", path});
}

void ProbeServer::folderPassword(const char *folder, char *out)
{
    const auto it = passwords.find(folder);
    // A folder with no entry gets an empty password; out must have room for kTextSize bytes.
    snprintf(out, kTextSize, "%s", it == passwords.end() ? "" : it->second.c_str());
}

int ProbeServer::sendPasswordPage(int socket, int wrongPassword)
{
    calls.push_back({"password", "", "", "", wrongPassword ? "wrong" : "ask"});
    const char *body = wrongPassword ? kWrongPasswordBody : kPasswordPageBody;
    // Because of &&, the body is not sent if the header fails; the result is 1 only when both
    // writes succeed.
    return sendHeader(socket, long(strlen(body)), "text/html", "") && sendAll(socket, body, long(strlen(body)));
}

int ProbeServer::sendIcon(int socket, const char *path)
{
    calls.push_back({"icon", "", "", "", path});
    const int ok = sendHeader(socket, long(strlen(kIconBody)), "image/jpeg", "") &&
                   sendAll(socket, kIconBody, long(strlen(kIconBody)));
    // The connection is closed even when sending failed; ok is taken before the close so it
    // reports the writes alone.
    handleEvent(socket, kEventClose);
    return ok;
}

void ProbeServer::onField(int socket, const char *folder, const char *name, const char *ext,
                          FormPart *part, const char *fileName, const char *terminator)
{
    // The data is built from part->length rather than a terminator, so field data that contains
    // NUL bytes is recorded whole.
    calls.push_back({"field", folder, name, ext,
                     std::string(part->name) + "=" + std::string(part->data, size_t(part->length))});
    // The base class still handles the field, so uploads are stored as they would be without the
    // probe.
    HttpFileServer::onField(socket, folder, name, ext, part, fileName, terminator);
}
