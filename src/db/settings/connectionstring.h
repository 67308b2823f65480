#pragma once

#include <QList>
#include <QString>

namespace jl::settings {

// A connection string "Name=Value;Name=Value" as an ordered list of entries. It is
// split at every ";" (a trailing ";" makes no empty entry) and the entries are kept
// as written; names match without regard to case or surrounding blanks.
class ConnectionString
{
public:
    struct Entry
    {
        QString text; // the entry as written

        QString name() const;   // before the first "=", trimmed
        QString value() const;  // after the first "=", trimmed; empty without one
    };

    ConnectionString() = default;
    static ConnectionString parse(const QString &text);
    QString toString() const; // entries joined with ";", none at the end

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype indexOf(const QString &name) const; // -1 when absent
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    // The value of the first entry of that name, e.g. value("Database").
    QString value(const QString &name, const QString &defaultValue = QString()) const;

    // Replaces the first entry of that name in place, or appends one.
    void setValue(const QString &name, const QString &value);
    void remove(const QString &name);

private:
    QList<Entry> m_entries;
};

// The base string with the overlay's entries laid over it: an overlay entry with a
// value replaces the base entry of that name in place (or is appended); one with an
// empty value removes it.
QString ApplyConnectionStringOverlay(const QString &base, const QString &overlay);

} // namespace jl::settings
