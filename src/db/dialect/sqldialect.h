#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Turns the program's T-SQL into what one backend runs, and moves values
// across the boundary (datetimes, booleans) in that backend's form.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // Statement text as the backend runs it; throws ETranslationError naming
    // any construct it cannot express.
    virtual QString translate(const QString &tsql) const = 0;

    // The statements of a batch, each as the backend runs it.
    virtual QStringList translateBatch(const QString &tsql) const { return {translate(tsql)}; }

    // A bound parameter value in the backend's form.
    virtual QVariant toBackend(const QVariant &value) const = 0;
};

// SQL Server: the program's statements run unchanged.
class TransactSqlDialect : public SqlDialect
{
public:
    QString translate(const QString &tsql) const override { return tsql; }
    QVariant toBackend(const QVariant &value) const override { return value; }
};
