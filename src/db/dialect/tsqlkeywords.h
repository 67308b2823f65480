#pragma once

#include <QLatin1String>
#include <QStringView>

#include <vector>

// Every word the translation looks for, upper case and sorted; index 0 is
// "no keyword". Names get their index once, so keyword tests are cheap.
namespace jl::dialect {

const std::vector<QLatin1String> &keywordTable();

// The index of a word in any letter case, 0 when it is no keyword.
unsigned short keywordIndex(QStringView word);
// The index of an upper-case word.
unsigned short keywordIndex(QLatin1String word);

// Keywords are ASCII; comparing lengths first keeps the many misses cheap.
bool sameWord(QStringView text, QLatin1String word);

// Indexes of the keywords the rules test for. Not for use in static
// initialisers of other files: they are set when this file's are.
namespace Kw {
extern const unsigned short All;
extern const unsigned short Any;
extern const unsigned short Apply;
extern const unsigned short As;
extern const unsigned short Case;
extern const unsigned short Cross;
extern const unsigned short CurrentTimestamp;
extern const unsigned short Delete;
extern const unsigned short Distinct;
extern const unsigned short Escape;
extern const unsigned short Except;
extern const unsigned short From;
extern const unsigned short Insert;
extern const unsigned short Intersect;
extern const unsigned short Into;
extern const unsigned short Like;
extern const unsigned short Not;
extern const unsigned short Null;
extern const unsigned short On;
extern const unsigned short Option;
extern const unsigned short Order;
extern const unsigned short Outer;
extern const unsigned short Percent;
extern const unsigned short Select;
extern const unsigned short Some;
extern const unsigned short Then;
extern const unsigned short Ties;
extern const unsigned short Top;
extern const unsigned short Union;
extern const unsigned short Update;
extern const unsigned short Values;
extern const unsigned short With;
} // namespace Kw

} // namespace jl::dialect
