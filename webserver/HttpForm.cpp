// How the web server reads a form: the multipart body of a POST, part by part, each held in
// memory or handed to the file layer, and the parameters of its header values.
#include "webserver/HttpServer.h"

#include "platform/EntryName.h"
#include "platform/Utf8.h"
#include "webserver/CHelpers.h"
#include "webserver/FormPart.h"
#include "webserver/WebPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr char kDelimiterDashes[] = "--";
constexpr char kDispositionHeader[] = "Content-Disposition";
constexpr char kNameParameter[] = "name";
constexpr char kFileNameParameter[] = "filename";
constexpr char kPostOkTitle[] = "ok";
constexpr char kPostOkText[] = "Post ok.";
constexpr char kPostFormOk[] = "post form ok.";
constexpr char kBadFileName[] = "The file name is not valid UTF-8.";

// Reads a parameter value at p (quoted, with backslash escapes, or a bare token) into out.
const char *parameterValue(const char *p, char *out, int capacity)
{
    int n = 0;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
            // RFC 7578 writers escape '"' and '\\'; any other backslash is a Windows path's.
            if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
                ++p;
            if (n < capacity - 1)
                out[n++] = *p;
        }
        if (*p == '"')
            ++p;
    } else {
        for (; *p && *p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; ++p) {
            if (n < capacity - 1)
                out[n++] = *p;
        }
    }
    out[n] = 0;
    return p;
}

} // namespace

// The value of parameter `key` in a header value such as `form-data; name="f"`, or 0.
int HttpServer::headerParameter(const char *value, const char *key, char *out, int capacity)
{
    out[0] = 0;
    const size_t keyLength = strlen(key);
    for (const char *p = value; *p;) {
        while (*p == ';' || *p == ' ' || *p == '\t')
            ++p;
        const char *start = p;
        while (*p && *p != '=' && *p != ';')
            ++p;
        if (*p != '=') {
            continue;
        }
        const char *nameEnd = p;
        while (nameEnd > start && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t'))
            --nameEnd;
        ++p;
        while (*p == ' ' || *p == '\t')
            ++p;
        char scratch[kTextSize];
        const bool wanted = size_t(nameEnd - start) == keyLength && strncasecmp(start, key, keyLength) == 0;
        p = parameterValue(p, wanted ? out : scratch, wanted ? capacity : int(sizeof scratch));
        if (wanted)
            return 1;
        while (*p && *p != ';')
            ++p;
    }
    return 0;
}

int HttpServer::readForm(int socket, const char *folder, const char *name, const char *ext,
                         const char *delimiter, long bodyLength)
{
    FormState form{socket, folder, name, ext, delimiter, bodyLength, {}, 0};
    snprintf(form.terminator, sizeof form.terminator, "%s%s", kLineEnd, delimiter);
    if (!skipPreamble(form))
        return 0;
    for (int index = 0; !form.complete; ++index) {
        char fieldName[kFormPartNameSize];
        char fileName[kFormPartFileNameSize];
        if (!readPartHeaders(form, fieldName, fileName) || !readPartBody(form, index, fieldName, fileName))
            return 0;
    }
    finishForm(form);
    return 1;
}

int HttpServer::skipPreamble(FormState &form)
{
    char block[kPartHeaderSize];
    int result;
    do {
        result = readUntil(form.socket, block, kPartHeaderSize - 1, form.delimiter);
    } while (result == -2);
    if (result == -1)
        return 0;
    char two[3] = {0, 0, 0};
    if (!readExact(form.socket, two, 2))
        return 0;
    form.complete = strcmp(two, kDelimiterDashes) == 0; // a form without parts ends here
    // Anything else on the delimiter's line (padding) is passed over.
    if (!form.complete && strcmp(two, kLineEnd) != 0 &&
        readUntil(form.socket, block, kPartHeaderSize - 1, kLineEnd) < 0) {
        refuse(form.socket, 400, "Bad_Request");
        return 0;
    }
    return 1;
}

int HttpServer::readPartHeaders(FormState &form, char *fieldName, char *fileName)
{
    char block[kPartHeaderSize];
    const int result = readUntil(form.socket, block, kPartHeaderSize - 1, kHeaderEnd);
    if (result == -1)
        return 0;
    if (result == -2) {
        refuse(form.socket, 431, "Request_Header_Fields_Too_Large");
        return 0;
    }
    char disposedName[kTextSize];
    char disposedFile[kTextSize];
    readDisposition(block, disposedName, disposedFile);
    copyText(fieldName, kFormPartNameSize, disposedName);
    // A browser that sends a full path yields the bare name.
    const char *bare = disposedFile;
    for (const char *p = disposedFile; *p; ++p) {
        if (*p == '\\' || *p == '/')
            bare = p + 1;
    }
    if (!isValidUtf8(bare)) {
        refuse(form.socket, 400, "Bad_Request", kBadFileName);
        return 0;
    }
    char fitted[kTextSize];
    storedFileName(bare, fitted);
    copyText(fileName, kFormPartFileNameSize, fitted);
    if (strcmp(fileName, ".") == 0 || strcmp(fileName, "..") == 0) {
        refuse(form.socket, 403, "Forbidden");
        return 0;
    }
    return 1;
}

int HttpServer::readPartBody(FormState &form, int index, const char *fieldName, const char *fileName)
{
    const int taken = onPart(form.socket, form.folder, form.name, form.ext, fieldName, fileName, form.terminator);
    if (taken == -1) {
        if (findConn(form.socket))
            handleEvent(form.socket, kEventClose);
        return 0;
    }
    if (taken == 1) {
        // What follows the part's delimiter tells whether the part is whole.
        const int whole = readPartEnd(form);
        onPartEnd(form.socket, whole);
        if (!whole) {
            refuse(form.socket, 400, "Bad_Request");
            return 0;
        }
        return 1;
    }
    if (index >= kConnParts || !findConn(form.socket)) {
        if (findConn(form.socket))
            handleEvent(form.socket, kEventClose);
        return 0;
    }
    FormPart *part = nullptr;
    if (holdPart(form.socket, index, fieldName, fileName, form.terminator, form.bodyLength, &part) != 1)
        return 0;
    onField(form.socket, form.folder, form.name, form.ext, part, fileName, form.terminator);
    if (!readPartEnd(form)) {
        refuse(form.socket, 400, "Bad_Request");
        return 0;
    }
    return 1;
}

int HttpServer::readPartEnd(FormState &form)
{
    char two[3] = {0, 0, 0};
    if (!readExact(form.socket, two, 2))
        return 0;
    form.complete = strcmp(two, kDelimiterDashes) == 0;
    return form.complete || strcmp(two, kLineEnd) == 0 ? 1 : 0;
}

void HttpServer::finishForm(FormState &form)
{
    if (NetConn *record = findConn(form.socket))
        record->rateFloor = 0; // the body is in: the answer is not held to its pace
    if (onPostEnd(form.socket, form.folder, form.name, form.ext) == 0)
        sendTextPage(form.socket, kPostOkTitle, kPostOkText);
    log(form.socket, kPostFormOk);
    freeFormParts(form.socket);
}

int HttpServer::holdPart(int socket, int index, const char *fieldName, const char *fileName,
                         const char *terminator, long bodyLength, FormPart **out)
{
    NetConn *record = findConn(socket);
    // A field kept in memory never gets more than one chunk, whatever the body claims.
    const int capacity = bodyLength < kHeldPartMax ? int(bodyLength) : kHeldPartMax;
    auto *part = static_cast<FormPart *>(calloc(1, sizeof(FormPart)));
    if (!part) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    record->parts[index] = part; // freed with the record from here on
    snprintf(part->name, sizeof part->name, "%s", fieldName);
    snprintf(part->fileName, sizeof part->fileName, "%s", fileName);
    part->data = static_cast<char *>(calloc(size_t(capacity) + 1, 1));
    if (!part->data) {
        refuse(socket, 500, "Internal_Server_Error");
        return 0;
    }
    part->capacity = capacity;
    const int result = readUntil(socket, part->data, capacity, terminator);
    if (result == -1)
        return -1; // the record and its parts are gone with the connection
    if (result == -2) {
        refuse(socket, 413, "Payload_Too_Large");
        return 0;
    }
    part->length = result;
    part->data[result] = 0;
    *out = part;
    return 1;
}

void HttpServer::storedFileName(const char *bare, char *out)
{
    // Marlow's own names and the two dot names stay as they are, for the file layer to refuse.
    const EntryName::Fault fault = EntryName::check(bare);
    const bool refused = fault == EntryName::Fault::OwnEntry || fault == EntryName::Fault::DotName;
    copyText(out, kTextSize, refused ? bare : EntryName::cleaned(bare).c_str());
}

void HttpServer::readDisposition(const char *block, char *fieldName, char *fileName)
{
    fieldName[0] = 0;
    fileName[0] = 0;
    const size_t n = strlen(kDispositionHeader);
    for (const char *line = block; line && *line;) {
        const char *next = strstr(line, kLineEnd);
        if (strncasecmp(line, kDispositionHeader, n) == 0 && line[n] == ':') {
            std::string value(line + n + 1, next ? size_t(next - line - n - 1) : strlen(line + n + 1));
            headerParameter(value.c_str(), kNameParameter, fieldName, kTextSize);
            headerParameter(value.c_str(), kFileNameParameter, fileName, kTextSize);
            return;
        }
        line = next ? next + strlen(kLineEnd) : nullptr;
    }
}
