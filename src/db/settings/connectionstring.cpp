#include "connectionstring.h"

#include <QStringList>

namespace jl::settings {

QString ConnectionString::Entry::name() const
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return (equals < 0 ? text : text.left(equals)).trimmed();
}

QString ConnectionString::Entry::value() const
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : text.mid(equals + 1).trimmed();
}

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    if (text.isEmpty())
        return result;
    QStringList parts = text.split(QLatin1Char(';'));
    if (parts.last().isEmpty())
        parts.removeLast();
    for (const QString &part : parts)
        result.m_entries.append(Entry{part});
    return result;
}

QString ConnectionString::toString() const
{
    QStringList parts;
    for (const Entry &entry : m_entries)
        parts.append(entry.text);
    return parts.join(QLatin1Char(';'));
}

qsizetype ConnectionString::indexOf(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).name().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ConnectionString::value(const QString &name, const QString &defaultValue) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? defaultValue : m_entries.at(index).value();
}

void ConnectionString::setValue(const QString &name, const QString &value)
{
    const Entry entry{name + QLatin1Char('=') + value};
    const qsizetype index = indexOf(name);
    if (index < 0)
        m_entries.append(entry);
    else
        m_entries[index] = entry;
}

void ConnectionString::remove(const QString &name)
{
    const qsizetype index = indexOf(name);
    if (index >= 0)
        m_entries.removeAt(index);
}

namespace {

QString writtenName(const QString &entry)
{
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    return equals < 0 ? entry : entry.left(equals);
}

QString writtenValue(const QString &entry)
{
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : entry.mid(equals + 1);
}

} // namespace

QString ApplyConnectionStringOverlay(const QString &base, const QString &overlay)
{
    ConnectionString result = ConnectionString::parse(base);
    const ConnectionString over = ConnectionString::parse(overlay);
    for (const ConnectionString::Entry &entry : over.entries()) {
        const QString name = writtenName(entry.text);
        if (name.trimmed().isEmpty())
            continue;
        // The first overlay entry of a name decides, as a name lookup would.
        const QString value = writtenValue(over.entries().at(over.indexOf(name)).text);
        if (!value.isEmpty())
            result.setValue(name, value);
        else
            result.remove(name);
    }
    return result.toString();
}

} // namespace jl::settings
