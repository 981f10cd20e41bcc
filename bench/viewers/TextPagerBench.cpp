// Page turns of the reader at the phone's default size: the bisecting page search against the
// character-by-character rule over the same 200 pages (they must be identical), and the time
// from opening a 20 MB text to its first page.
#include "platform/TextDecoding.h"
#include "platform/ui/Idiom.h"
#include "viewers/TextPager.h"
#include "viewers/textRender.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Number of page turns made with each search method; both start from the beginning of the text.
constexpr int kPages = 200;
// Size target for the generated texts: english compares its character count with it directly,
// chinese multiplies characters by three, the UTF-8 length of a CJK character.
constexpr qsizetype kTextBytes = 2000000;
constexpr qsizetype kBigBytes = 20000000;
// The character rule's median turn must take at least this many times as long as the bisecting
// one's.
constexpr double kGoalRatio = 20;
constexpr double kGoalFirstPageMs = 1000;

// Cycles through the twenty words with index (i*7 + i/20) % 20, so i=0 gives word 0, i=1 word 7
// and i=20 word 1; every 40th word ends a line. It stops as soon as the string reaches the
// requested length, so the result may run a word past it.
QString english(qsizetype bytes)
{
    const char *words[] = {"reading", "a", "long", "story", "on", "the", "train", "home", "isn't", "easy",
                           "when", "pages", "turn", "slowly", "and", "the", "light", "is", "dim", "tonight"};
    QString out;
    for (int i = 0; out.size() < bytes; ++i) {
        out += QLatin1String(words[(i * 7 + i / 20) % 20]);
        out += (i % 40 == 39) ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return out;
}

// Repeats the sentence until three bytes per character reaches the target; the sentence's newline
// is counted as three bytes too.
QString chinese(qsizetype bytes)
{
    const QString sentence = QString::fromUtf8("夜里的火车慢慢地开着，她在灯下读一本很长的小说。\n");
    QString out;
    while (out.size() * 3 < bytes)
        out += sentence;
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the upper middle of a sorted copy and does not check for an empty vector; callers
    // always pass kPages values.
    return v[v.size() / 2];
}

bool turnPages(const char *title, const QString &text, textRender &render)
{
    // The pager learns whether a page fits by asking the renderer if that slice of the text fits,
    // so both search methods are judged by the same layout.
    const TextPager pager(text, [&](qsizetype location, qsizetype length) {
        return render.fits(text.mid(location, length));
    });
    std::vector<double> fast, slow;
    // Both ranges start empty; each call takes the previous page and returns the next, so a and b
    // advance independently over the same text.
    TextRange a, b;
    bool same = true;
    QElapsedTimer t;
    for (int i = 0; i < kPages; ++i) {
        t.start();
        a = pager.nextPage(a);
        fast.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        b = pager.nextPageByCharacter(b);
        slow.push_back(t.nsecsElapsed() / 1e6);
        // Once any page differs, same stays false for the rest of the run.
        same = same && a == b;
    }
    // Medians are compared rather than totals, so a single slow turn does not move the ratio.
    const double ratio = median(slow) / median(fast);
    std::printf("%s: page turn median %.3f ms, character rule %.3f ms, ratio %.1fx (goal >= %.0fx), "
                "first %d pages %s\n",
                title, median(fast), median(slow), ratio, kGoalRatio, kPages, same ? "identical" : "DIFFER");
    return same && ratio >= kGoalRatio;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // One renderer at the phone's default screen size serves both texts and the big file, so every
    // page has the same size.
    textRender render;
    render.resize(platform::Idiom::screenSize());
    bool ok = turnPages("English 2 MB", english(kTextBytes), render);
    // The call comes before && ok so the Chinese run happens even when the English one failed.
    ok = turnPages("Chinese 2 MB", chinese(kTextBytes), render) && ok;

    QTemporaryDir dir;
    const QString path = dir.path() + "/big.txt";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(chinese(kBigBytes).toUtf8());
    }
    // The timed span covers reading and decoding the whole file plus finding the first page, not
    // writing it.
    QElapsedTimer t;
    t.start();
    QString text;
    TextDecoding::detectingRead(path, &text);
    const TextPager pager(text, [&](qsizetype location, qsizetype length) {
        return render.fits(text.mid(location, length));
    });
    // An empty range at location 0 makes nextPage return the first page.
    const TextRange first = pager.nextPage({0, 0});
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("20 MB text: first page (%u characters) after %.0f ms (goal under %.0f ms)\n", first.length, ms,
                kGoalFirstPageMs);
    ok = ok && ms < kGoalFirstPageMs;
    return ok ? 0 : 1;
}
