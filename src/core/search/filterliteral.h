#pragma once

#include "db/errors.h"

#include <QString>

namespace jl::search {

// A typed value no search can take; the officer is told, nothing is reported.
class ESearchValueError : public EQvError
{
public:
    using EQvError::EQvError;
};

// A typed value as statement text: a string literal, inner single quotes
// doubled, with every CR and LF written as CHAR(13) or CHAR(10) joined on by
// "+". The statement never holds a raw line break, and a search for lines
// pasted from a narrative still finds that narrative. A value holding NUL
// is refused with ESearchValueError: no stored text holds one, and the engines
// disagree about where such a text ends.
// A value with more than MaxLineBreaks line breaks is refused the same way.
constexpr int MaxLineBreaks = 200;
QString quotedValue(const QString &value);

} // namespace jl::search
