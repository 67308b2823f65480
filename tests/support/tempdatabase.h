#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TQvSQLDatabase;

// A fresh embedded database file in its own temporary folder.
class TempDatabase
{
public:
    // Runs the statements (plain SQLite) on the new file; an empty list gives
    // the program's full schema.
    explicit TempDatabase(const QStringList &sqliteStatements = {});

    QString file() const { return m_file; }
    QString folder() const { return m_dir.path(); }
    QString connectionString(const QString &catalog = QStringLiteral("JAIL")) const;

    // An open connection on the file.
    std::unique_ptr<TQvSQLDatabase> connect(const QString &catalog = QStringLiteral("JAIL")) const;

private:
    QTemporaryDir m_dir;
    QString m_file;
};
