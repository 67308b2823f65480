#pragma once

#include <QString>
#include <QStringList>

// Small text helpers shared by the data modules and windows.
QString AllTrim(const QString &text);
QString Replicate(const QString &text, int count);
QString LeftStr(const QString &text, int count);
// Never empty: a count below 1 still gives one blank, so callers can pad with it.
QString Spaces(int count);
QString UpperStr(const QString &text);
// A text in single quotes, inner ones doubled, for messages and captions;
// statement text takes jl::sql::quotedString instead.
QString QuotedText(const QString &text);

enum class SplitCase { Unchanged = 0, Upper = 1, Lower = 2 };

// Replaces the contents of list with the pieces of text between any of the delimiter
// characters. A trailing delimiter adds no piece; two delimiters in a row add an
// empty one. Answers the number of pieces.
int SplitText(const QString &text, const QString &delimiters, QStringList &list,
              SplitCase letterCase = SplitCase::Unchanged, bool trim = false);
// A separator goes in only after a non-empty result, so leading empty items vanish.
QString JoinText(const QStringList &list, const QString &separator);

// Sort lists: comma-separated items, each a column or expression optionally
// followed by " ASC" or " DESC".
QString ToggleSortDirection(const QString &item);
QString ReverseSortOrder(const QString &list);
QString StripSortDirection(const QString &item);
QString MergeSortFields(const QString &primary, const QString &secondary);

// "LAST TITLE, FIRST MIDDLE"; width 0 trims, a width above 0 pads or cuts to it.
QString FormatPersonName(const QString &first, const QString &middle, const QString &last,
                         int width = 0, const QString &title = QString());
