#include "inifile.h"

#include "db/errors.h"

#include <QStringDecoder>

namespace jl::settings {

namespace {

QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

QString decode(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                         : QStringConverter::Utf16BE);
        return utf16.decode(data.mid(2));
    }
    const QByteArray body = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(body);
    // Older settings files were saved in the Windows code page.
    return utf8.hasError() ? QString::fromLatin1(body) : text;
}

bool toInteger(const QString &text, int *value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = parsed;
    return ok;
}

} // namespace

IniFile IniFile::load(const QString &path, const FileSystemProbe &probe)
{
    if (!probe.fileExists(path))
        throw ESettingsFileError(QStringLiteral("File not found: '%1'").arg(path));
    QByteArray data;
    QString error;
    if (!probe.readFile(path, &data, &error))
        throw ESettingsFileError(QStringLiteral("Cannot read '%1': %2").arg(path, error));
    return parse(data);
}

IniFile IniFile::parse(const QByteArray &data)
{
    IniFile ini;
    const QString text = decode(data);
    Section *current = nullptr;
    Section ignored; // a repeated section and lines before the first section

    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n')
               && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (end < text.size() && text.at(end) == QLatin1Char('\r') && start < text.size()
            && text.at(start) == QLatin1Char('\n'))
            ++start;

        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = line.size();
            const QString name = line.mid(1, close - 1).trimmed();
            const QString key = folded(name);
            if (ini.m_sectionIndex.contains(key)) {
                ignored = Section();
                current = &ignored;
            } else {
                ini.m_sectionIndex.insert(key, ini.m_sections.size());
                ini.m_sections.append(Section{name, {}, {}});
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || current == nullptr)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString foldedKey = folded(key);
        if (key.isEmpty() || current->values.contains(foldedKey))
            continue;
        current->keys.append(key);
        current->values.insert(foldedKey, line.mid(equals + 1).trimmed());
    }
    return ini;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const QString *value = findValue(section, key);
    return value ? *value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString *text = findValue(section, key);
    int value = defaultValue;
    if (text && toInteger(*text, &value))
        return value;
    return defaultValue;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findValue(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    const Section *found = findSection(section);
    return found ? found->keys : QStringList();
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    const auto it = m_sectionIndex.constFind(folded(section));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections.at(*it);
}

const QString *IniFile::findValue(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    if (!found)
        return nullptr;
    const auto it = found->values.constFind(folded(key));
    return it == found->values.cend() ? nullptr : &*it;
}

} // namespace jl::settings
