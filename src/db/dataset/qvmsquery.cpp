#include "qvmsquery.h"

#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dialect/sqltext.h"
#include "db/dialect/sqltokenizer.h"
#include "db/errors.h"


#include <algorithm>

namespace {

// The condition's place among the lines: a macro no module sets, so a sort,
// a row limit or a macro expansion passes it by as one opaque token.
const QString kConditionName = QStringLiteral("QvSearchCondition");
const QString kConditionMark = QLatin1Char('&') + kConditionName;

// Where the mark stands in a line as a token of its own; -1 when it does not.
qsizetype markIn(const QString &line)
{
    if (!line.contains(kConditionMark, Qt::CaseInsensitive))
        return -1;
    const QStringView source(line);
    for (const jl::sql::Token &t : jl::sql::tokenize(source)) {
        if (t.kind == jl::sql::TokenKind::Macro
            && t.text(source).mid(1).compare(kConditionName, Qt::CaseInsensitive) == 0) {
            return t.pos;
        }
    }
    return -1;
}

} // namespace

TQvCustomMSQuery::TQvCustomMSQuery(QObject *owner)
    : TQvDataSet(owner)
{
}

QStringList TQvCustomMSQuery::sql() const
{
    QStringList lines = m_sql;
    if (!m_hasCondition)
        return lines;
    for (QString &line : lines) {
        const qsizetype at = markIn(line);
        if (at >= 0) {
            line.replace(at, kConditionMark.size(), m_condition);
            break;
        }
    }
    return lines;
}

void TQvCustomMSQuery::setSQL(const QStringList &lines)
{
    m_condition.clear();
    m_hasCondition = false;
    setTemplate(lines);
}

void TQvCustomMSQuery::setSQLText(const QString &text)
{
    setSQL(text.split(QLatin1Char('\n')));
}

void TQvCustomMSQuery::setSQLLine(int index, const QString &line)
{
    if (index < 0 || index >= m_sql.size()) {
        throw EQvError(QStringLiteral("%1: the statement has no line %2.")
                           .arg(displayName())
                           .arg(index + 1));
    }
    QStringList lines = m_sql;
    lines[index] = line;
    setTemplate(lines);
}

void TQvCustomMSQuery::setCondition(const QString &condition)
{
    qsizetype place = -1;
    if (!m_hasCondition) {
        qsizetype where = -1;
        for (qsizetype i = 0; i < m_sql.size(); ++i) {
            if (m_sql[i].trimmed().compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) {
                where = i;
                break;
            }
        }
        // Without its own line the condition would run in no statement at all.
        if (where < 0 || where + 1 >= m_sql.size()) {
            throw EQvError(QStringLiteral("%1: the statement has no line after a line "
                                          "\"WHERE\" for the search condition.")
                               .arg(objectName()));
        }
        place = where + 1;
    }
    close();
    if (place >= 0)
        m_sql[place] = kConditionMark;
    m_condition = condition;
    m_hasCondition = true;
    rebuildParams();
}

void TQvCustomMSQuery::setTemplate(const QStringList &lines)
{
    close();
    m_sql = lines;
    if (m_hasCondition && std::none_of(m_sql.cbegin(), m_sql.cend(), [](const QString &line) {
            return markIn(line) >= 0;
        })) {
        m_condition.clear();
        m_hasCondition = false;
    }
    rebuildParams();
}

void TQvCustomMSQuery::rebuildParams()
{
    QStringList names = jl::sql::parameterNames(templateText());
    if (m_hasCondition) {
        for (const QString &name : jl::sql::parameterNames(m_condition)) {
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    }
    m_params.rebuild(names);
}

QString TQvCustomMSQuery::finalSQL() const
{
    // A view refreshed again expands the same text: comparing the parts is
    // cheaper than expanding them (macros can change through macroByName, so
    // they are compared, not tracked).
    FinalText &cached = m_finalText;
    if (cached.valid && cached.lines == m_sql && cached.macros == m_macros
        && cached.hasCondition == m_hasCondition && cached.condition == m_condition) {
        return cached.text;
    }
    QString text;
    if (!m_hasCondition) {
        text = jl::sql::expandMacros(templateText(), m_macros);
    } else {
        // One pass puts the condition in; its text is never scanned for macros.
        QHash<QString, QString> macros = m_macros;
        macros.insert(kConditionName.toUpper(), m_condition);
        text = jl::sql::expandMacros(templateText(), macros);
    }
    cached = {true, m_sql, m_macros, m_hasCondition, m_condition, text};
    return text;
}

jl::db::StatementHandle TQvCustomMSQuery::run()
{
    TQvSQLDatabase &connection = requireConnection();
    const QStringList backendSql = connection.translate(finalSQL());
    return connection.run(backendSql, [this](const QString &name) {
        const TParam *p = m_params.findParam(name);
        if (!p)
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found")
                                     .arg(displayName(), name));
        return p->value();
    });
}

jl::db::StatementHandle TQvCustomMSQuery::openCursor()
{
    auto statement = run();
    m_rowsAffected = statement->columnCount() > 0 ? 0 : int(statement->rowsAffected());
    return statement;
}

int TQvCustomMSQuery::execSQL()
{
    close();
    m_rowsAffected = int(run()->rowsAffected());
    return m_rowsAffected;
}

QString TQvCustomMSQuery::orderBy() const
{
    return jl::sql::orderByClause(templateText());
}

void TQvCustomMSQuery::setOrderBy(const QString &orderList)
{
    const bool wasActive = active();
    // The condition is not among the lines rewritten and split here.
    setTemplate(jl::sql::setOrderByClause(templateText(), orderList).split(QLatin1Char('\n')));
    if (wasActive)
        open();
}

TQvMSQuery::TQvMSQuery(QObject *owner)
    : TQvCustomMSQuery(owner)
{
}

void TQvMSQuery::loaded() const
{
    if (!IndexDefs.isEmpty() || !AutoLoadIndexDefs || !IndexName.isEmpty()
        || !TableName.isEmpty()) {
        throw EQvError(QStringLiteral("TQvMSQuery '%1' must be converted to TQvMSSearchQuery")
                           .arg(objectName()));
    }
}
