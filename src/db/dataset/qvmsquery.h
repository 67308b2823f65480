#pragma once

#include "qvdataset.h"

#include <QHash>

// A dataset over a statement given as lines, with named parameters (":Name")
// and macros ("&Name") that are expanded before it runs.
class TQvCustomMSQuery : public TQvDataSet
{
    Q_OBJECT

public:
    explicit TQvCustomMSQuery(QObject *owner = nullptr);

    // The statement's lines, the condition (below) shown in its place.
    QStringList sql() const;
    // Replacing the statement closes the dataset, drops the condition and
    // rebuilds the parameters, keeping the values of those that keep their names.
    void setSQL(const QStringList &lines);
    void setSQLText(const QString &text);
    QString sqlText() const { return sql().join(QLatin1Char('\n')); }
    // Replaces one line; the condition stays unless the line was its place.
    void setSQLLine(int index, const QString &line);

    // The search condition takes the place of the line after the statement's
    // first line "WHERE". It is held apart from the lines and put in only when
    // the statement runs, so no edit of the lines (ORDER BY, a row limit, a new
    // line) ever splits it or reads it as statement text. Throws EQvError when
    // the statement has no such line.
    void setCondition(const QString &condition);
    bool hasCondition() const { return m_hasCondition; }
    const QString &condition() const { return m_condition; }

    TParams &params() { return m_params; }
    TParam &paramByName(const QString &name) { return m_params.paramByName(name); }

    // Macro values by name; a macro without a value expands to nothing.
    QString &macroByName(const QString &name) { return m_macros[name.toUpper()]; }
    void setMacro(const QString &name, const QString &value) { m_macros[name.toUpper()] = value; }

    // The statement with its macros expanded, as the program wrote it.
    QString finalSQL() const;

    // Runs a statement that returns no rows; answers the rows affected.
    int execSQL();
    int rowsAffected() const { return m_rowsAffected; }

    // The statement's ORDER BY list; setting it rewrites the statement text.
    QString orderBy() const;
    void setOrderBy(const QString &orderList);

protected:
    jl::db::StatementHandle openCursor() override;
    QString statementForUpdateTable() const override { return finalSQL(); }

private:
    jl::db::StatementHandle run();
    // The lines as kept, the condition's place marked; never holds the condition.
    QString templateText() const { return m_sql.join(QLatin1Char('\n')); }
    void setTemplate(const QStringList &lines);
    void rebuildParams();

    QStringList m_sql;
    QString m_condition;
    bool m_hasCondition = false;
    TParams m_params;
    QHash<QString, QString> m_macros;
    int m_rowsAffected = 0;
    struct FinalText
    {
        bool valid = false;
        QStringList lines;
        QHash<QString, QString> macros;
        bool hasCondition = false;
        QString condition;
        QString text;
    };
    mutable FinalText m_finalText;
};

// The plain query. Its index and table properties are kept only to recognise
// modules built for the older query class.
class TQvMSQuery : public TQvCustomMSQuery
{
    Q_OBJECT

public:
    explicit TQvMSQuery(QObject *owner = nullptr);

    QString IndexName;
    QStringList IndexDefs;
    QString TableName;
    bool AutoLoadIndexDefs = true;

    // Called once a module has set the query up: a query that still uses the
    // index or table properties must become a search query.
    void loaded() const;
};
