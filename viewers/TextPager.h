#pragma once

#include <QString>

#include <functional>

// The part of a text on one page: {location, length} in UTF-16 code units.
struct TextRange
{
    quint32 location = 0;
    quint32 length = 0;
    bool operator==(const TextRange &) const = default;
};

// Page fitting of the reader: the next and the previous page of a text under a fit test that
// grows with length. Each page is the one the character-by-character rule gives, found by
// galloping and bisection, so it costs a few dozen fit tests instead of one per character.
class TextPager
{
public:
    // Whether text.mid(location, length) fits on a page.
    using Fits = std::function<bool(qsizetype location, qsizetype length)>;

    static constexpr int kWordRuleReach = 16; // letters searched for a word's edge
    static constexpr qsizetype kFirstGuess = 256; // page length tried first without a page before

    TextPager(const QString &text, Fits fits);

    // The page after current; the last page stays. A page holding the text's last visible
    // character runs to the end of the text, so blank lines at the end are never a page.
    TextRange nextPage(TextRange current) const;
    TextRange backPage(TextRange current) const;
    // The page that holds the end of the text, as full as it fits (for a saved place beyond a
    // shortened text, and for the slider at its end).
    TextRange lastPage() const;
    // The page that starts at location (the slider's place), or the last page when that page
    // would hold the end.
    TextRange pageFrom(qsizetype location) const;

    // The same pages, one fit test per character (the reference for tests and benchmarks).
    TextRange nextPageByCharacter(TextRange current) const;
    TextRange backPageByCharacter(TextRange current) const;

    // ASCII letters and the apostrophe: what the word rule keeps together.
    static bool isWordChar(QChar c);

private:
    // The smallest length in [1, maxLength] that fails test(length), or 0 when all fit; the
    // search starts at hint (the length of the page before). A few dozen tests at most.
    static qsizetype firstFailing(qsizetype maxLength, qsizetype hint, const std::function<bool(qsizetype)> &test);
    TextRange pageEndingAt(qsizetype end, qsizetype hint, bool byCharacter) const;
    // The page before current, by either search (the shared edge rules of both back pages).
    TextRange pageBefore(TextRange current, bool byCharacter) const;
    TextRange finishNext(qsizetype location, qsizetype length) const;
    TextRange finishBack(qsizetype location, qsizetype length) const;
    TextRange withTextEnd(qsizetype location, qsizetype length) const;

    const QString &m_text;
    Fits m_fits;
    qsizetype m_end; // after the last character that is not white space
};
