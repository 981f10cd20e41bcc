// HtmlPage on a template, placeholders and values the input chooses: the split at the marker,
// replace-all within its bounds, the writers, and a render that is exactly head, body and tail.
#include "FuzzHome.h"

#include "webserver/HtmlPage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr size_t kMaxInput = 256 * 1024;

void require(bool condition)
{
    if (!condition)
        abort();
}

std::string noNul(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    static const std::string path = fuzzHome() + "/template.html";
    FuzzInput input(data, size);
    // Ranges from 1 to 16321. It serves as the page capacity, the template capacity and, modulo 5,
    // the table's first argument.
    const int capacity = 1 + input.byte() * 64;
    // The fields follow in order, each ended by a 0x1F byte. Zero bytes are dropped because each
    // value reaches the page as a C string.
    const std::string placeholder = noNul(input.text());
    const std::string value = noNul(input.text());
    const std::string appended = noNul(input.text());
    // The remaining bytes become the template file, which is rewritten for every input.
    std::ofstream(path, std::ios::binary) << input.rest();

    HtmlPage page("title", capacity);
    page.loadTemplate(path.c_str(), capacity);
    page.append(appended.c_str());
    page.beginTable(int(capacity % 5), 100, -1, 0, 0, 0, kColorWhite, kColorWhite, nullptr, "c");
    // Adds between 0 and 11 escaped cells, the count taken from the placeholder's length.
    for (int i = 0; i < int(placeholder.size() % 12); ++i) {
        page.cellInRow(10, 10, "left", nullptr, kColorWhite, nullptr);
        page.appendEscaped(value.c_str());
        page.endCellWrap(9);
    }
    page.endTable();
    page.replace(placeholder.c_str(), value.c_str());
    // After replace-all, the stored length must still match the text.
    require(page.bodyLength == int(strlen(page.body)));
    // render hands back a buffer that is released with free.
    std::unique_ptr<char, decltype(&free)> text(page.render(), free);
    require(strlen(text.get()) == strlen(page.head) + size_t(page.bodyLength) + strlen(page.tail));

    char escaped[4096];
    const std::string cut = value.substr(0, 1000);
    for (auto escape : {HtmlPage::escapeHtml, HtmlPage::escapeUrlPath, HtmlPage::escapeJs}) {
        const int n = escape(escaped, int(sizeof escaped), cut.c_str());
        // A result of -1 means the escape did not fit and must leave an empty string. Any other
        // result must equal the written length.
        require(n == -1 ? escaped[0] == 0 : n == int(strlen(escaped)));
    }
    return 0;
}
