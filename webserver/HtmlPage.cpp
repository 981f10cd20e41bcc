/*
 * Builds an HTML page from three malloc'd texts: a head, a growable body and a tail, which render
 * joins into one new buffer. The constructor gives a default head that carries the title and a
 * closing tail, while loadTemplate splits a file at kUserDataMarker into head and tail. The table,
 * row and cell methods track the current column and whether a row or cell is open, so ending a row
 * pads it with empty cells up to the widest row seen. A failed allocation sets broken; after that,
 * appends do nothing and render returns null. The escape helpers write into caller buffers through
 * Out.
 */
#include "webserver/HtmlPage.h"

#include "webserver/UniqueFile.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kHeadFormat[] =
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\r\n"
    "<title>%s</title>\r\n"
    "</head>\r\n"
    "<body>\r\n";
constexpr char kTail[] = "</body>\r\n</html>\r\n";
// appendFile drops this many leading bytes from every file it reads.
constexpr int kByteOrderMarkSize = 3;
// Upper limit on a fresh body's first allocation; reserve grows it later.
constexpr int kFirstBodySize = 16384;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Reads a whole file into a malloc'd, zero-terminated text; null when it cannot be read.
char *readWholeFile(const char *path, long *length)
{
    // The file is opened in binary mode, so line endings reach the page unchanged.
    UniqueFile file(path, "rb");
    if (!file.valid())
        return nullptr;
    long capacity = 4096;
    long used = 0;
    char *data = static_cast<char *>(malloc(size_t(capacity)));
    // Each read leaves one byte free for the terminator; when only that byte is left, the buffer
    // doubles (4096, 8192, and so on). A read that returns zero ends the loop, whether at end of
    // file or on error.
    for (;;) {
        if (!data)
            return nullptr;
        if (used + 1 >= capacity) {
            capacity *= 2;
            char *grown = static_cast<char *>(realloc(data, size_t(capacity)));
            if (!grown) {
                free(data);
                return nullptr;
            }
            data = grown;
        }
        const size_t n = fread(data + used, 1, size_t(capacity - used - 1), file.get());
        if (n == 0)
            break;
        used += long(n);
    }
    data[used] = 0;
    *length = used;
    return data;
}

// Growable output for the escaping helpers' "does it fit" checks.
struct Out
{
    // Keeps one byte free for the terminator. Once a byte fails to fit, full stays set, and later
    // puts are dropped too.
    char *out;
    int capacity;
    int length = 0;
    bool full = false;

    void put(char c)
    {
        if (length + 1 >= capacity) {
            full = true;
            return;
        }
        out[length++] = c;
    }
    void put(const char *text)
    {
        while (*text)
            put(*text++);
    }
    int finish()
    {
        // Nothing is written when there is no room at all. Otherwise an overflow leaves an empty
        // string and returns -1. With capacity 4 and input "abcd", only "abc" fits, so the result
        // is -1 and out[0] is 0.
        if (capacity <= 0)
            return -1;
        if (full) {
            out[0] = 0;
            return -1;
        }
        out[length] = 0;
        return length;
    }
};

} // namespace

HtmlPage::HtmlPage(const char *title, int capacity)
    : head(nullptr), body(nullptr), bodyLength(0), tail(nullptr), maxColumns(0), column(0),
      rowOpen(0), cellOpen(0), bodyCapacity(0)
{
    // resetBody also allocates the body and sets head and tail to empty texts, which are replaced
    // just below.
    resetBody(capacity);
    if (broken)
        return;
    free(head);
    // sizeof counts the format's terminator and its two-character "%s". The buffer is therefore
    // two bytes larger than the formatted head needs.
    const size_t n = sizeof kHeadFormat + strlen(title ? title : "");
    head = static_cast<char *>(malloc(n));
    if (head)
        snprintf(head, n, kHeadFormat, title ? title : "");
    free(tail);
    tail = strdup(kTail);
    broken = !head || !tail;
}

HtmlPage::~HtmlPage()
{
    free(head);
    free(body);
    free(tail);
}

void HtmlPage::resetBody(int capacity)
{
    free(head);
    free(body);
    free(tail);
    head = strdup("");
    tail = strdup("");
    // The body grows on demand, so a page starts small whatever capacity it was given: a
    // listing makes one page per entry.
    bodyCapacity = capacity < kFirstBodySize ? (capacity > 0 ? capacity : 1) : kFirstBodySize;
    body = static_cast<char *>(malloc(size_t(bodyCapacity)));
    broken = !head || !tail || !body;
    if (body)
        body[0] = 0;
    bodyLength = 0;
    maxColumns = 0;
    column = 0;
    rowOpen = 0;
    cellOpen = 0;
}

int HtmlPage::loadTemplate(const char *path, int capacity)
{
    long length = 0;
    // The file is read before the page is reset, so a missing file leaves the current page
    // untouched.
    char *text = readWholeFile(path, &length);
    if (!text)
        return 0;
    resetBody(capacity);
    if (broken) {
        free(text);
        return 0;
    }
    char *marker = strstr(text, kUserDataMarker);
    free(head);
    free(tail);
    // With the marker, head is the text before it and tail is the text after it, and the marker
    // itself is dropped. Without it, the whole file becomes the head.
    if (marker) {
        *marker = 0;
        head = strdup(text);
        tail = strdup(marker + strlen(kUserDataMarker));
        free(text);
    } else {
        head = text;
        tail = strdup("");
    }
    broken = !head || !tail;
    return broken ? 0 : 1;
}

void HtmlPage::reserve(long extra)
{
    // The body grows rather than stopping at its capacity: a folder of any size is listed whole.
    const long needed = long(bodyLength) + extra + 1;
    if (broken || needed <= bodyCapacity)
        return;
    long capacity = bodyCapacity;
    // Doubles from the current size. From 16384, a need of 40000 gives 65536.
    while (capacity < needed)
        capacity *= 2;
    char *grown = static_cast<char *>(realloc(body, size_t(capacity)));
    if (!grown) {
        broken = 1; // the body stays as it was; the page is not sent
        return;
    }
    body = grown;
    bodyCapacity = int(capacity);
}

void HtmlPage::append(const char *text)
{
    if (text)
        appendBytes(text, strlen(text));
}

void HtmlPage::appendEscaped(const char *text)
{
    if (!text)
        return;
    // Six bytes per input byte covers the longest entity, "&quot;". So escapeHtml cannot run out
    // of room here.
    const size_t capacity = strlen(text) * 6 + 1;
    std::string escaped(capacity, '\0');
    if (escapeHtml(escaped.data(), int(capacity), text) >= 0)
        append(escaped.c_str());
}

int HtmlPage::appendFile(const char *path)
{
    long length = 0;
    char *text = readWholeFile(path, &length);
    if (!text)
        return 0;
    // The first three bytes are skipped whatever they hold. A file of three bytes or fewer adds
    // nothing but still counts as read.
    if (length > kByteOrderMarkSize)
        append(text + kByteOrderMarkSize);
    free(text);
    return 1;
}

// Returns the number of replacements, or 0 when the text or from is empty or the text is shorter
// than from. Returns -1 on allocation failure, or once the output reaches bound; in that case
// *text is left as it was. The argument to must not be null.
int HtmlPage::replaceAll(char **text, const char *from, const char *to, long bound)
{
    if (!*text || !(*text)[0] || !from || !from[0])
        return 0;
    const size_t fromLength = strlen(from);
    const size_t toLength = strlen(to);
    const size_t textLength = strlen(*text);
    if (textLength < fromLength)
        return 0;
    size_t capacity = textLength + 1;
    size_t used = 0;
    char *result = static_cast<char *>(malloc(capacity));
    if (!result)
        return -1;
    int count = 0;
    const char *rest = *text;
    for (const char *hit = strstr(rest, from); hit; hit = strstr(rest, from)) {
        const size_t before = size_t(hit - rest);
        // When room runs out, capacity becomes twice what is needed, so repeated hits do not
        // realloc each time.
        if (used + before + toLength + 1 > capacity) {
            capacity = (used + before + toLength + 1) * 2;
            char *grown = static_cast<char *>(realloc(result, capacity));
            if (!grown) {
                free(result);
                return -1;
            }
            result = grown;
        }
        memcpy(result + used, rest, before);
        memcpy(result + used + before, to, toLength);
        used += before + toLength;
        ++count;
        // Example: text "ab", from "a", to "xxxx", bound 4. After the first hit used is 4, so the
        // call gives -1.
        if (long(used) >= bound) {
            free(result);
            return -1;
        }
        rest = hit + fromLength;
    }
    const size_t restLength = strlen(rest);
    if (used + restLength + 1 > capacity) {
        capacity = used + restLength + 1;
        char *grown = static_cast<char *>(realloc(result, capacity));
        if (!grown) {
            free(result);
            return -1;
        }
        result = grown;
    }
    memcpy(result + used, rest, restLength + 1);
    free(*text);
    *text = result;
    return count;
}

void HtmlPage::replace(const char *placeholder, const char *value)
{
    if (broken)
        return;
    // The bound is twice each part's current length. A substitution that would double a part or
    // more is refused, and that part stays unchanged without any report.
    replaceAll(&head, placeholder, value, long(strlen(head)) * 2);
    if (replaceAll(&body, placeholder, value, long(bodyLength) * 2) > 0) {
        bodyLength = int(strlen(body));
        bodyCapacity = bodyLength + 1;
    }
    replaceAll(&tail, placeholder, value, long(strlen(tail)) * 2);
    // Recomputed whatever happened, since bodyLength must match the body's terminator for render
    // and appendBytes.
    bodyLength = int(strlen(body));
}

char *HtmlPage::render()
{
    if (broken)
        return nullptr;
    const size_t headLength = strlen(head);
    const size_t tailLength = strlen(tail);
    // The returned page is a new malloc'd buffer the page no longer refers to; the caller frees
    // it.
    char *page = static_cast<char *>(malloc(headLength + size_t(bodyLength) + tailLength + 1));
    if (!page)
        return nullptr;
    memcpy(page, head, headLength);
    memcpy(page + headLength, body, size_t(bodyLength));
    memcpy(page + headLength + size_t(bodyLength), tail, tailLength + 1);
    return page;
}

void HtmlPage::appendBytes(const char *text, unsigned long length)
{
    // reserve may grow the body; if it fails, broken is set and the text is dropped.
    reserve(long(length));
    if (broken)
        return;
    memcpy(body + bodyLength, text, length);
    bodyLength += int(length);
    body[bodyLength] = 0;
}

void HtmlPage::appendAttribute(const char *name, const char *value)
{
    // ` name="value"`, without printf: a listing writes several per entry.
    appendBytes(" ", 1);
    appendBytes(name, strlen(name));
    appendBytes("=\"", 2);
    appendBytes(value, strlen(value));
    appendBytes("\"", 1);
}

void HtmlPage::appendNumberAttribute(const char *name, int value)
{
    char digits[16];
    // to_chars writes no terminator, so one is added. 16 bytes hold any int with its sign.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    *result.ptr = 0;
    appendAttribute(name, digits);
}

void HtmlPage::appendColorAttribute(const char *name, unsigned color)
{
    char text[16] = "#";
    // The end is kept one short for the terminator. Hex has no zero padding: 0xFFFFFF gives
    // "#FFFFFF" but 255 gives "#FF". Digits are then uppercased.
    const auto result = std::to_chars(text + 1, text + sizeof text - 1, color, 16);
    *result.ptr = 0;
    for (char *p = text + 1; *p; ++p) {
        if (*p >= 'a' && *p <= 'f')
            *p = char(*p - 'a' + 'A');
    }
    appendAttribute(name, text);
}

void HtmlPage::beginTable(int columns, int width, int height, int border, int cellpadding,
                          int cellspacing, unsigned bgcolor, unsigned bordercolor,
                          const char *background, const char *className)
{
    // columns is the starting width for row padding; beginCell raises it when a row runs longer.
    maxColumns = columns;
    column = 0;
    append("<table ");
    if (width >= 0)
        appendNumberAttribute("width", width);
    if (height >= 0)
        appendNumberAttribute("height", height);
    if (background)
        appendAttribute("background", background);
    if (className)
        appendAttribute("class", className);
    // Unlike width and height, these five attributes are always written.
    appendNumberAttribute("border", border);
    appendNumberAttribute("cellpadding", cellpadding);
    appendNumberAttribute("cellspacing", cellspacing);
    appendColorAttribute("bordercolor", bordercolor);
    appendColorAttribute("bgcolor", bgcolor);
    append(">\r\n");
}

HtmlPage::TableState HtmlPage::suspendTable()
{
    // Clears the counters so a table nested inside a cell starts fresh. resumeTable must get this
    // value back before the outer row or cell is closed.
    const TableState state{maxColumns, column, rowOpen, cellOpen};
    maxColumns = 0;
    column = 0;
    rowOpen = 0;
    cellOpen = 0;
    return state;
}

void HtmlPage::resumeTable(const TableState &state)
{
    maxColumns = state.maxColumns;
    column = state.column;
    rowOpen = state.rowOpen;
    cellOpen = state.cellOpen;
}

void HtmlPage::endTable()
{
    if (rowOpen)
        endRow();
    append("</table>\r\n");
}

void HtmlPage::beginRow(const char *className)
{
    if (rowOpen)
        endRow();
    rowOpen = 1;
    column = 0;
    append("<tr");
    if (className)
        appendAttribute("class", className);
    append(">\r\n");
}

void HtmlPage::endRow()
{
    if (cellOpen)
        endCell();
    // Example: maxColumns 4 and column 2 add two empty white cells. Each padding cell raises
    // column, but the count is taken first.
    const int missing = maxColumns - column;
    for (int i = 0; i < missing; ++i) {
        beginCell(-1, -1, nullptr, nullptr, kColorWhite, nullptr, nullptr);
        endCell();
    }
    append("</tr>\r\n");
    rowOpen = 0;
}

void HtmlPage::beginCell(int width, int height, const char *align, const char *valign,
                         unsigned bgcolor, const char *background, const char *className)
{
    if (cellOpen)
        endCell();
    cellOpen = 1;
    column += 1;
    // The widest row so far sets the padding for rows ended afterwards, not for rows already
    // closed.
    if (maxColumns < column)
        maxColumns = column;
    append("<td");
    if (width >= 0)
        appendNumberAttribute("width", width);
    if (height >= 0)
        appendNumberAttribute("height", height);
    if (align)
        appendAttribute("align", align);
    if (valign)
        appendAttribute("valign", valign);
    if (background)
        appendAttribute("background", background);
    if (className)
        appendAttribute("class", className);
    appendColorAttribute("bgcolor", bgcolor);
    append(">\r\n");
}

void HtmlPage::endCell()
{
    append("</td>\r\n");
    cellOpen = 0;
}

void HtmlPage::cellInRow(int width, int height, const char *align, const char *valign,
                         unsigned bgcolor, const char *background)
{
    // Column is 0 at the table's start and after endCellWrap has closed a row.
    if (column == 0)
        beginRow(nullptr);
    beginCell(width, height, align, valign, bgcolor, background, nullptr);
}

void HtmlPage::endCellWrap(int n)
{
    endCell();
    // Resetting column makes the next cellInRow open a new row. With n = 3, every third cell
    // closes its row.
    if (column >= n) {
        endRow();
        column = 0;
    }
}

void HtmlPage::image(const char *src, int width, int height, const char *href)
{
    // With href, the image is wrapped in a link and given a zero border.
    if (href) {
        append("<a href=\"");
        append(href);
        append("\">");
    }
    append("<img");
    appendAttribute("src", src);
    if (width >= 0)
        appendNumberAttribute("width", width);
    if (height >= 0)
        appendNumberAttribute("height", height);
    append(href ? "  border=\"0\"></a>" : ">");
}

void HtmlPage::button(const char *onclick, const char *value)
{
    append("<button");
    appendAttribute("onclick", onclick);
    appendAttribute("value", value);
    append(">");
}

void HtmlPage::endButton()
{
    append("</button>");
}

void HtmlPage::div(const char *align)
{
    append("<div");
    appendAttribute("align", align);
    append(">");
}

void HtmlPage::endDiv()
{
    append("</div>");
}

void HtmlPage::paragraph(const char *className)
{
    append("<p");
    if (className)
        appendAttribute("class", className);
    append(">");
}

void HtmlPage::endParagraph()
{
    append("</p>");
}

int HtmlPage::escapeHtml(char *out, int capacity, const char *in)
{
    // Returns the escaped length, or -1 when it does not fit.
    Out o{out, capacity};
    for (const char *p = in; *p; ++p) {
        switch (*p) {
        case '&': o.put("&amp;"); break;
        case '<': o.put("&lt;"); break;
        case '>': o.put("&gt;"); break;
        case '"': o.put("&quot;"); break;
        case '\'': o.put("&#39;"); break;
        default: o.put(*p);
        }
    }
    return o.finish();
}

int HtmlPage::escapeUrlPath(char *out, int capacity, const char *in)
{
    Out o{out, capacity};
    for (const char *p = in; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Letters, digits, '-', '.', '_', '~' and '/' pass through; other bytes are
        // percent-encoded from their unsigned value. A space becomes "%20", and each byte of a
        // multibyte UTF-8 character is encoded separately.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            o.put(char(c));
        } else {
            o.put('%');
            o.put(kHexDigits[c >> 4]);
            o.put(kHexDigits[c & 0x0F]);
        }
    }
    return o.finish();
}

int HtmlPage::escapeJs(char *out, int capacity, const char *in)
{
    Out o{out, capacity};
    for (const char *p = in; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Quotes and backslashes get a backslash. Control bytes and '<', '>', '&' become \xHH; a
        // newline becomes "\x0A".
        if (c == '\\' || c == '\'' || c == '"') {
            o.put('\\');
            o.put(char(c));
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            o.put("\\x");
            o.put(kHexDigits[c >> 4]);
            o.put(kHexDigits[c & 0x0F]);
        } else {
            o.put(char(c));
        }
    }
    return o.finish();
}
