#pragma once

#include "filesystemprobe.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace jl::settings {

// A settings file read whole into memory. Values are kept exactly as written (only
// the blanks around key and value are dropped): connection strings hold commas,
// quotes and "=" that must reach the program unchanged. Section and key names match
// without regard to case; the first of repeated keys wins and only the first of
// repeated sections is searched, as Windows does.
class IniFile
{
public:
    IniFile() = default;

    // Throws ESettingsFileError naming the path when the file is missing or unreadable.
    static IniFile load(const QString &path,
                        const FileSystemProbe &probe = *FileSystemProbe::real());
    // UTF-8 with or without a byte order mark, UTF-16 with one; other bytes that are
    // not UTF-8 are read as Latin-1.
    static IniFile parse(const QByteArray &data);

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // An integer: 0 is false, any other integer true; anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    struct Section
    {
        QString name;
        QStringList keys;              // as written, in file order
        QHash<QString, QString> values; // by case-folded key
    };

    const Section *findSection(const QString &section) const;
    const QString *findValue(const QString &section, const QString &key) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // by case-folded name, first occurrence
};

} // namespace jl::settings
