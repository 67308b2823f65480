#include "aboutmodules.h"

#include "gui/startup/applicationinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstring>
#include <elf.h>

namespace {

bool isSharedObject(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\.so(\.[0-9][^/]*)?$)"));
    return pattern.match(path).hasMatch();
}

template<class Header, class Section, class Dynamic>
QString sonameOf(const uchar *data, qint64 size)
{
    auto inside = [size](quint64 offset, quint64 length) {
        return offset <= quint64(size) && length <= quint64(size) - offset;
    };
    if (!inside(0, sizeof(Header)))
        return QString();
    Header header;
    std::memcpy(&header, data, sizeof header);
    if (header.e_shentsize != sizeof(Section)
        || !inside(header.e_shoff, quint64(header.e_shnum) * sizeof(Section)))
        return QString();
    auto section = [&](quint64 index) {
        Section s;
        std::memcpy(&s, data + header.e_shoff + index * sizeof(Section), sizeof s);
        return s;
    };
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Section dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header.e_shnum
            || !inside(dynamic.sh_offset, dynamic.sh_size))
            continue;
        const Section strings = section(dynamic.sh_link);
        if (!inside(strings.sh_offset, strings.sh_size))
            continue;
        for (quint64 at = 0; at + sizeof(Dynamic) <= dynamic.sh_size; at += sizeof(Dynamic)) {
            Dynamic entry;
            std::memcpy(&entry, data + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag != DT_SONAME || entry.d_un.d_val >= strings.sh_size)
                continue;
            const char *text = reinterpret_cast<const char *>(data + strings.sh_offset
                                                              + entry.d_un.d_val);
            const size_t length = strnlen(text, strings.sh_size - entry.d_un.d_val);
            return QString::fromUtf8(text, qsizetype(length));
        }
    }
    return QString();
}

class RealVersionReader : public ModuleVersionReader
{
public:
    std::optional<TModuleVersion> read(const QString &fileName) const override
    {
        const QFileInfo file(fileName);
        if (!file.isFile())
            return std::nullopt;
        TModuleVersion version;
        if (file.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath())
                                             .canonicalFilePath()) {
            // The version information the program registered for itself, which
            // the splash shows too; else what the application object carries.
            TQvVersionInfo resource;
            resource.setFilePath(QCoreApplication::applicationFilePath());
            if (resource.registered()) {
                version.fileDescription =
                    resource.StringValue(TQvVersionInfo::FileDescriptionIndex);
                version.productName = resource.StringValue(TQvVersionInfo::ProductNameIndex);
                version.fileVersion = resource.StringValue(TQvVersionInfo::FileVersionIndex);
                return version;
            }
            const QString organisation = QCoreApplication::organizationName();
            version.fileDescription = QCoreApplication::applicationName();
            version.productName = organisation.isEmpty() ? version.fileDescription
                                                         : organisation;
            version.fileVersion = QCoreApplication::applicationVersion();
            return version;
        }
        version.fileVersion = versionFromSharedObjectName(file.fileName());
        if (version.fileVersion.isEmpty())
            version.fileVersion = versionFromSharedObjectName(elfSoname(fileName));
        if (version.fileVersion.isEmpty())
            return std::nullopt;
        return version;
    }
};

class ProcMapsSnapshot : public ModuleSnapshot
{
public:
    std::optional<QStringList> modules() const override
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return std::nullopt;
        return parseLoadedModules(maps.readAll(), QCoreApplication::applicationFilePath());
    }
};

} // namespace

std::shared_ptr<const ModuleVersionReader> ModuleVersionReader::real()
{
    static const auto reader = std::make_shared<const RealVersionReader>();
    return reader;
}

std::shared_ptr<const ModuleSnapshot> ModuleSnapshot::real()
{
    static const auto snapshot = std::make_shared<const ProcMapsSnapshot>();
    return snapshot;
}

QStringList parseLoadedModules(const QByteArray &maps, const QString &programFile)
{
    // address perms offset dev inode path; the path may hold blanks.
    static const QRegularExpression line(
        QStringLiteral(R"(^\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+(/.*)$)"),
        QRegularExpression::MultilineOption);
    QStringList result;
    QSet<QString> seen;
    auto it = line.globalMatch(QString::fromLocal8Bit(maps));
    while (it.hasNext()) {
        QString path = it.next().captured(1);
        path.remove(QRegularExpression(QStringLiteral(R"(\s+\(deleted\)$)")));
        if (seen.contains(path) || (path != programFile && !isSharedObject(path)))
            continue;
        seen.insert(path);
        result << path;
    }
    return result;
}

QString versionFromSharedObjectName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\.so\.([0-9][0-9A-Za-z.]*)$)"));
    const auto match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString elfSoname(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < EI_NIDENT)
        return QString();
    const uchar *data = file.map(0, file.size());
    if (!data || std::memcmp(data, ELFMAG, SELFMAG) != 0 || data[EI_DATA] != ELFDATA2LSB)
        return QString();
    if (data[EI_CLASS] == ELFCLASS64)
        return sonameOf<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(data, file.size());
    if (data[EI_CLASS] == ELFCLASS32)
        return sonameOf<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(data, file.size());
    return QString();
}
