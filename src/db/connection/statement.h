#pragma once

#include "db/connection/resultrows.h"
#include "db/errors.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace jl::db {

// A failure the engine reported, with its own code and text, so the backend
// can tell the database's situation (busy, full disk) from a faulty statement.
class EEngineError : public EDatabaseError
{
public:
    EEngineError(int code, const QString &engineText)
        : EDatabaseError(engineText), m_code(code), m_engineText(engineText)
    {}

    int code() const { return m_code; }
    const QString &engineText() const { return m_engineText; }

private:
    int m_code;
    QString m_engineText;
};

// One prepared statement of a connection. The handle gives it back to its
// connection when destroyed, reset with its parameters cleared, so neither an
// exception nor an early return leaves it holding what it read.
class Statement : public ResultRows
{
public:
    // Parameters are numbered from 1; a name comes without its prefix (":").
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int index) const = 0;

    virtual void bindNull(int index) = 0;
    virtual void bindInteger(int index, qint64 value) = 0;
    virtual void bindReal(int index, double value) = 0;
    virtual void bindText(int index, const QString &text) = 0;
    virtual void bindBlob(int index, const QByteArray &bytes) = 0;
    // A value already in the backend's form (the dialect's toBackend()).
    void bind(int index, const QVariant &value);

    // Runs the statement; one that returns rows is then before its first row.
    // Throws EEngineError.
    virtual void run() = 0;
    // Rows the statement inserted, changed or deleted.
    virtual qint64 rowsAffected() const = 0;
    // The statement as the backend runs it, for messages.
    virtual QString sql() const = 0;

    // A value of the current row as the engine gives it: qlonglong, double,
    // QString, QByteArray, or a null QString.
    QVariant value(int column) const;
    QString text(int column) const;
};

using StatementHandle = std::unique_ptr<Statement>;

} // namespace jl::db
