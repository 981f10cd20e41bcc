#pragma once

constexpr char kUserDataMarker[] = "===USER DATA===";
constexpr unsigned kColorWhite = 0xFFFFFF;

// The HTML writer of the web server: a head, a body and a tail. Head and tail come from a fixed
// skeleton or a template split at "===USER DATA==="; the body is filled by the writers below,
// placeholders are replaced, and render() joins the three. Tracks table columns so that a
// short last row gets empty cells. The body starts at the given capacity and grows as needed.
// Optional texts (align, class, background, href) are null when not given; a width or height
// below 0 is not written.
class HtmlPage
{
public:
    HtmlPage(const char *title, int capacity);
    ~HtmlPage();
    HtmlPage(const HtmlPage &) = delete;
    HtmlPage &operator=(const HtmlPage &) = delete;

    void resetBody(int capacity);             // head and tail become ""
    int loadTemplate(const char *path, int capacity); // 1 / 0 (page unchanged)
    void append(const char *text);
    void appendEscaped(const char *text);     // HTML text or attribute value
    int appendFile(const char *path);         // without its first 3 bytes; 1 / 0
    void replace(const char *placeholder, const char *value);
    char *render();                           // head + body + tail; free() it; null when broken

    void beginTable(int columns, int width, int height, int border, int cellpadding,
                    int cellspacing, unsigned bgcolor, unsigned bordercolor,
                    const char *background, const char *className);
    void endTable();
    void beginRow(const char *className);
    void endRow();
    void beginCell(int width, int height, const char *align, const char *valign,
                   unsigned bgcolor, const char *background, const char *className);
    void endCell();
    void cellInRow(int width, int height, const char *align, const char *valign,
                   unsigned bgcolor, const char *background);
    void endCellWrap(int n);
    void image(const char *src, int width, int height, const char *href);
    void button(const char *onclick, const char *value);
    void endButton();
    void div(const char *align);
    void endDiv();
    void paragraph(const char *className);
    void endParagraph();

    // --- escaping; each writes into out (capacity bytes) and returns the length, or -1 when
    // it does not fit (out is then "") ---
    static int escapeHtml(char *out, int capacity, const char *in);  // & < > " '
    static int escapeUrlPath(char *out, int capacity, const char *in); // %XX all but A-Za-z0-9-._~/
    static int escapeJs(char *out, int capacity, const char *in);    // for a '...' string

    // Replace-all within a malloc'd text: 0 for an empty text, -1 (text unchanged) when the
    // result would hold bound bytes or more, else the count of replacements.
    static int replaceAll(char **text, const char *from, const char *to, long bound);

    // A table written inside the open cell of this page's table: the outer table's state waits
    // aside (suspendTable leaves the page's state as a fresh page's) until resumeTable.
    struct TableState
    {
        int maxColumns;
        int column;
        int rowOpen;
        int cellOpen;
    };
    TableState suspendTable();
    void resumeTable(const TableState &state);

    // --- fields ---
    char *head;
    char *body;
    int bodyLength;
    char *tail;
    int maxColumns;
    int column;
    int rowOpen;
    int cellOpen;
    int bodyCapacity;
    // 1 once memory for the page could not be had: what follows is not written, render() gives
    // null and the page is not sent.
    int broken = 0;

private:
    void reserve(long extra);
    void appendBytes(const char *text, unsigned long length);
    void appendAttribute(const char *name, const char *value); // ` name="value"`
    void appendNumberAttribute(const char *name, int value);
    void appendColorAttribute(const char *name, unsigned color); // "#%X"
};
