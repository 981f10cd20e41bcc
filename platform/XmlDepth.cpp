/*
 * Measures element nesting in raw XML bytes with one forward scan. Each '<' is classed by the
 * character after it: end tags lower the depth; declarations, comments, CDATA and other '<!'
 * constructs are jumped over whole; start tags raise the depth and are read to their closing '>'
 * while quoted attribute values are tracked. A self-closing tag gives its level back once its end
 * is found.
 */
#include "platform/XmlDepth.h"

#include <algorithm>
#include <cstring>

bool XmlDepth::within(const char *text, size_t size, int limit)
{
    const char *p = text;
    const char *const end = p + size;
    // Skips past the first `close` at or after `from`; the end when there is none.
    const auto after = [end](const char *from, const char *close) {
        const size_t n = std::strlen(close);
        for (; from + n <= end; ++from)
            if (std::memcmp(from, close, n) == 0)
                return from + n;
        return end;
    };
    int depth = 0;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        // '\0' stands for no character when '<' is the last byte, so that case is read as a start
        // tag.
        const char next = p + 1 < end ? p[1] : '\0';
        if (next == '/') {
            // An unmatched end tag cannot take the depth below zero, so stray closers do not buy
            // room for deeper nesting later.
            depth = std::max(0, depth - 1);
            p = after(p, ">");
        } else if (next == '?') {
            p = after(p, "?>");
        } else if (next == '!') {
            if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0)
                p = after(p + 4, "-->");
            else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0)
                p = after(p + 9, "]]>");
            else
                p = after(p, ">");
        } else {
            // The limit is checked before a tag is known to be self-closing, so with limit 1 the
            // text '<a><b/></a>' fails: <a gives depth 1 and <b gives 2.
            if (++depth > limit)
                return false;
            // To the end of the tag; a value in quotes may hold "/" and ">".
            ++p;
            char quote = 0;
            char last = 0;
            bool afterEquals = false;
            for (; p < end; ++p) {
                const char c = *p;
                if (quote) {
                    if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '>')
                    break;
                // A quote opens a value only after '=', with only whitespace between, so an
                // apostrophe elsewhere in a tag does not hide its '>'.
                if ((c == '"' || c == '\'') && afterEquals) {
                    quote = c;
                    afterEquals = false;
                    continue;
                }
                if (c == '=')
                    afterEquals = true;
                else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                    afterEquals = false;
                last = c;
            }
            // last is the final unquoted character before '>', so '<br/>' and '<br />' lower the
            // depth again; a tag cut off by the end of the text does not.
            if (p < end && last == '/')
                --depth;
            if (p < end)
                ++p;
        }
    }
    return true;
}
