#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One word of a text that the spell checker should look at.
struct TSpellToken
{
    qsizetype start = 0;   // in the text given
    qsizetype length = 0;
    QString word;          // as looked up: typographic apostrophes made plain

    bool operator==(const TSpellToken &other) const = default;
};

// The words of a text worth checking against an English dictionary. Letters
// with apostrophes inside them make a word ("don't", "officer's"); a leading
// or trailing apostrophe is quotation. Left out: anything with a digit (counts,
// times, booking numbers), upper-case abbreviations of two letters or more,
// words joined by an underscore, words in a script other than Latin, and any
// run of text that holds an e-mail address or a web address.
QList<TSpellToken> spellTokens(QStringView text);
