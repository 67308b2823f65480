#include "spelltokenizer.h"

namespace {

constexpr char16_t kTypographicApostrophe = u'\u2019';

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == kTypographicApostrophe;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// An address is left alone as a whole: its parts are not words.
bool isAddress(QStringView chunk)
{
    return chunk.contains(u'@') || chunk.contains(u"://")
           || chunk.contains(u"www.", Qt::CaseInsensitive);
}

bool worthChecking(QStringView word)
{
    bool anyLower = false;
    int letters = 0;
    for (const QChar c : word) {
        if (c.isDigit() || c.isNumber() || c == u'_')
            return false;
        if (c.isLetter()) {
            if (c.script() != QChar::Script_Latin)
                return false;
            ++letters;
            anyLower = anyLower || !c.isUpper();
        }
    }
    if (letters == 0)
        return false;
    return anyLower || letters == 1;
}

void addWords(QStringView text, qsizetype from, qsizetype to, QList<TSpellToken> &tokens)
{
    qsizetype i = from;
    while (i < to) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype end = i;
        while (end < to) {
            if (isWordCharacter(text[end])) {
                ++end;
            } else if (isApostrophe(text[end]) && end + 1 < to
                       && isWordCharacter(text[end + 1])) {
                end += 2;
            } else {
                break;
            }
        }
        const QStringView word = text.sliced(start, end - start);
        if (worthChecking(word)) {
            QString plain = word.toString();
            plain.replace(QChar(kTypographicApostrophe), u'\'');
            tokens.append({start, end - start, plain});
        }
        i = end;
    }
}

} // namespace

QList<TSpellToken> spellTokens(QStringView text)
{
    QList<TSpellToken> tokens;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && text[i].isSpace())
            ++i;
        qsizetype end = i;
        while (end < size && !text[end].isSpace())
            ++end;
        if (end > i && !isAddress(text.sliced(i, end - i)))
            addWords(text, i, end, tokens);
        i = end;
    }
    return tokens;
}
