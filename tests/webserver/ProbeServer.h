#pragma once

#include "webserver/HttpFileServer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The file server with the application's operations replaced by recorders, so that protocol
// tests see what each layer decided. Touched by the server thread while it runs; tests read it
// after the runner stopped.
class ProbeServer : public HttpFileServer
{
public:
    struct Call
    {
        std::string what;   // "get", "access", "thumb", "icon", "password", "field", "end"
        std::string folder;
        std::string name;
        std::string ext;
        std::string detail; // full path, method, field data ...
    };

    explicit ProbeServer(const std::string &root);

    int onGet(int socket, const char *folder, const char *name, const char *ext) override;
    int checkAccess(int socket, const char *fullPath, const char *folder, const char *name,
                    const char *ext, const char *method) override;
    void makeThumbnail(const char *path) override;
    void folderPassword(const char *folder, char *out) override;
    int sendPasswordPage(int socket, int wrongPassword) override;
    int sendIcon(int socket, const char *path) override;
    void onField(int socket, const char *folder, const char *name, const char *ext,
                 FormPart *part, const char *fileName, const char *terminator) override;

    std::map<std::string, std::string> passwords; // folder (relative) -> password
    // When set, decides checkAccess; may answer and return kAccessHandled.
    std::function<int(ProbeServer &, int, const std::string &)> accessRule;
    std::vector<Call> calls;
    std::vector<std::pair<std::string, std::string>> lastQuery;
    std::string lastCookie; // the last Cookie line the hook saw
};
