#pragma once

#include <QString>
#include <QStringList>
#include <QHash>

// Token-aware helpers over statement text (T-SQL as the program writes it).
// None of them look inside string literals, comments or quoted identifiers.
namespace jl::sql {

// Named parameters (":Name") in order of first appearance, without the colon.
QStringList parameterNames(const QString &statement);

// Replaces every "&Name" macro with its value (names compared without regard
// to case); a macro without a value becomes empty text.
QString expandMacros(const QString &statement, const QHash<QString, QString> &macros);

// The list of the statement's final top-level ORDER BY clause, trimmed;
// empty when there is none.
QString orderByClause(const QString &statement);

// The statement with its final top-level ORDER BY clause replaced by the list,
// removed when the list is empty, added at the end when there was none.
QString setOrderByClause(const QString &statement, const QString &orderList);

// A value as a string literal: single quotes around it, inner ones doubled.
// Line breaks and NUL never stand in statement text (it is kept and edited by
// lines): they join the literal as CHAR(10), CHAR(13), CHAR(0).
QString quotedString(const QString &value);

// Whether the statement only reads: its first word is SELECT.
bool isQuery(const QString &statement);

} // namespace jl::sql
