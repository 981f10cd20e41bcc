#include "viewers/TextPager.h"

#include <algorithm>

TextPager::TextPager(const QString &text, Fits fits) : m_text(text), m_fits(std::move(fits)), m_end(text.size())
{
    while (m_end > 0 && m_text[m_end - 1].isSpace())
        --m_end;
}

TextRange TextPager::withTextEnd(qsizetype location, qsizetype length) const
{
    // Nothing after the last visible character is a page of its own: the page that holds it
    // takes the blank rest of the text too.
    if (length > 0 && location + length >= m_end)
        length = m_text.size() - location;
    return {quint32(location), quint32(length)};
}

bool TextPager::isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '\'';
}

qsizetype TextPager::firstFailing(qsizetype maxLength, qsizetype hint,
                                  const std::function<bool(qsizetype)> &test)
{
    if (maxLength < 1)
        return 0;
    // Gallop from the hint (pages of one text are much alike) to bracket the first failing
    // length between a fitting and a failing one, then bisect the bracket.
    hint = std::clamp<qsizetype>(hint < 1 ? kFirstGuess : hint, 1, maxLength);
    qsizetype fitting = 0; // longest length known to fit
    qsizetype failing = 0; // shortest length known to fail
    if (test(hint)) {
        fitting = hint;
        for (qsizetype step = 1;; step *= 2) {
            if (fitting == maxLength)
                return 0;
            const qsizetype probe = std::min(fitting + step, maxLength);
            if (!test(probe)) {
                failing = probe;
                break;
            }
            fitting = probe;
        }
    } else {
        failing = hint;
        for (qsizetype step = 1;; step *= 2) {
            const qsizetype probe = failing - step;
            if (probe < 1)
                break; // fitting stays 0
            if (test(probe)) {
                fitting = probe;
                break;
            }
            failing = probe;
        }
    }
    while (failing - fitting > 1) {
        const qsizetype middle = fitting + (failing - fitting) / 2;
        if (test(middle))
            fitting = middle;
        else
            failing = middle;
    }
    return failing;
}

TextRange TextPager::finishNext(qsizetype location, qsizetype length) const
{
    const qsizetype n = m_text.size();
    if (length == 0)
        return {0, 0};
    if (length >= n - 1)
        return {quint32(location), quint32(length)};
    // The word rule: a page does not end inside an English word of up to 16 letters.
    const qsizetype end = location + length;
    if (isWordChar(m_text[end - 1]) && isWordChar(m_text[end])) {
        const qsizetype lowest = std::max(end - 1 - kWordRuleReach, location);
        for (qsizetype g = end - 2; g >= lowest; --g) {
            if (!isWordChar(m_text[g])) {
                // A page never becomes empty: that would turn the same page forever.
                if (g > location)
                    length = g - location;
                break;
            }
        }
    }
    return {quint32(location), quint32(length)};
}

TextRange TextPager::finishBack(qsizetype location, qsizetype length) const
{
    const qsizetype n = m_text.size();
    if (length == 0)
        return {0, 0};
    if (length >= n - 1)
        return {quint32(location), quint32(length)};
    if (location > 0 && isWordChar(m_text[location - 1]) && isWordChar(m_text[location])) {
        const qsizetype highest = std::min(location + 1 + kWordRuleReach, location + length - 1);
        for (qsizetype f = location + 2; f <= highest; ++f) {
            if (!isWordChar(m_text[f])) {
                length -= f - location;
                location = f;
                break;
            }
        }
    }
    return {quint32(location), quint32(length)};
}

TextRange TextPager::nextPage(TextRange current) const
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return {0, 0};
    const qsizetype location = qsizetype(current.location) + current.length;
    if (location >= m_end)
        return current;
    // The rule tests lengths 1 .. n - location - 1; when all fit the page runs to the end.
    const qsizetype failing = firstFailing(n - location - 1, current.length,
                                           [&](qsizetype length) { return m_fits(location, length); });
    if (failing == 0)
        return {quint32(location), quint32(n - location)};
    const TextRange page = finishNext(location, failing - 1);
    return withTextEnd(page.location, page.length);
}

TextRange TextPager::nextPageByCharacter(TextRange current) const
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return {0, 0};
    qsizetype location = qsizetype(current.location) + current.length;
    if (location >= m_end)
        return current;
    qsizetype length = 1;
    while (location + length < n) {
        if (!m_fits(location, length))
            break;
        ++length;
    }
    if (location + length >= n)
        return {quint32(location), quint32(length)};
    const TextRange page = finishNext(location, length - 1);
    return withTextEnd(page.location, page.length);
}

TextRange TextPager::pageEndingAt(qsizetype end, qsizetype hint, bool byCharacter) const
{
    // Candidates are [end - k, end) for k = 1 .. end; the page is the longest that fits.
    qsizetype failing = 0;
    if (byCharacter) {
        for (qsizetype k = 1; k <= end; ++k) {
            if (!m_fits(end - k, k)) {
                failing = k;
                break;
            }
        }
    } else {
        failing = firstFailing(end, hint, [&](qsizetype k) { return m_fits(end - k, k); });
    }
    if (failing == 0)
        return {0, quint32(end)};
    return finishBack(end - failing + 1, failing - 1);
}

TextRange TextPager::backPage(TextRange current) const
{
    return pageBefore(current, false);
}

TextRange TextPager::backPageByCharacter(TextRange current) const
{
    return pageBefore(current, true);
}

TextRange TextPager::pageBefore(TextRange current, bool byCharacter) const
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return {0, 0};
    if (current.location == 0)
        return current;
    if (qsizetype(current.location) >= n)
        return {0, 0};
    // The search by character tries every length and needs no hint.
    return pageEndingAt(current.location, byCharacter ? 0 : current.length, byCharacter);
}

TextRange TextPager::lastPage() const
{
    if (m_end == 0)
        return {0, 0};
    const TextRange page = pageEndingAt(m_end, kFirstGuess, false);
    return withTextEnd(page.location, page.length);
}

TextRange TextPager::pageFrom(qsizetype location) const
{
    if (location >= m_end)
        return lastPage();
    const TextRange page = nextPage({quint32(location), 0});
    // A page from here that would hold the end is shown whole, as the last page.
    return qsizetype(page.location) + page.length >= m_text.size() ? lastPage() : page;
}
