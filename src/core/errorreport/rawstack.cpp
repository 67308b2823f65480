#include "rawstack.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <boost/stacktrace/safe_dump_to.hpp>

#include <algorithm>

namespace jl::errorreport {

RawStack captureStack(int skip)
{
    void *buffer[128] = {};
    const std::size_t n = boost::stacktrace::safe_dump_to(std::size_t(skip) + 1, buffer,
                                                          sizeof buffer);
    RawStack stack;
    for (std::size_t i = 0; i < n && buffer[i]; ++i)
        stack.frames.push_back(reinterpret_cast<quintptr>(buffer[i]));
    stack.memoryMap = readOwnMemoryMap();
    return stack;
}

QByteArray readOwnMemoryMap()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A proc file reports no size; read until the end.
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

namespace {

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    quintptr offset = 0;
    QString path;
};

QList<Mapping> parseMaps(const QByteArray &text)
{
    QList<Mapping> maps;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 6 || !parts.at(5).startsWith('/'))
            continue;
        const QList<QByteArray> range = parts.at(0).split('-');
        if (range.size() != 2)
            continue;
        Mapping m;
        m.start = range.at(0).toULongLong(nullptr, 16);
        m.end = range.at(1).toULongLong(nullptr, 16);
        m.offset = parts.at(2).toULongLong(nullptr, 16);
        // A path may hold blanks; everything after the inode is the path.
        const qsizetype at = line.indexOf(parts.at(5));
        m.path = QString::fromLocal8Bit(line.mid(at)).trimmed();
        maps << m;
    }
    return maps;
}

// Position-independent files are named by offsets from their load address;
// fixed-address executables by the addresses themselves.
bool isPositionIndependent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray header = file.read(18);
    if (header.size() < 18 || !header.startsWith("\x7f" "ELF"))
        return true;
    const int type = quint8(header.at(16)) | (quint8(header.at(17)) << 8);
    return type != 2;  // ET_EXEC
}

struct Located
{
    QString function;
    QString place;
};

QList<Located> runAddr2Line(const QString &module, const QList<quintptr> &addresses)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    if (tool.isEmpty())
        return {};
    QStringList args{QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-e"), module};
    for (quintptr a : addresses)
        args << QStringLiteral("0x") + QString::number(a, 16);
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput())
                                  .split(QLatin1Char('\n'));
    QList<Located> located;
    for (qsizetype i = 0; i + 1 < lines.size() && located.size() < addresses.size(); i += 2)
        located << Located{lines.at(i).trimmed(), lines.at(i + 1).trimmed()};
    return located;
}

} // namespace

QStringList symbolise(const RawStack &stack)
{
    const QList<Mapping> maps = parseMaps(stack.memoryMap);
    QHash<QString, quintptr> bases;
    for (const Mapping &m : maps) {
        const quintptr base = m.start - m.offset;
        auto it = bases.find(m.path);
        if (it == bases.end())
            bases.insert(m.path, base);
        else
            *it = std::min(*it, base);
    }

    struct Frame
    {
        quintptr address;
        QString module;
        quintptr lookup = 0;  // the address handed to addr2line
        Located located;
    };
    QList<Frame> frames;
    QHash<QString, QList<qsizetype>> byModule;
    for (std::size_t i = 0; i < stack.frames.size(); ++i) {
        Frame f{stack.frames[i], {}, 0, {}};
        // A return address points after the call; one byte back is the call itself.
        const quintptr probe = i == 0 ? f.address : f.address - 1;
        for (const Mapping &m : maps) {
            if (probe >= m.start && probe < m.end) {
                f.module = m.path;
                f.lookup = isPositionIndependent(m.path) ? probe - bases.value(m.path) : probe;
                byModule[m.path] << frames.size();
                break;
            }
        }
        frames << f;
    }
    for (auto it = byModule.cbegin(); it != byModule.cend(); ++it) {
        QList<quintptr> addresses;
        for (qsizetype index : it.value())
            addresses << frames.at(index).lookup;
        const QList<Located> located = runAddr2Line(it.key(), addresses);
        for (qsizetype k = 0; k < located.size(); ++k)
            frames[it.value().at(k)].located = located.at(k);
    }

    QStringList lines;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const Frame &f = frames.at(i);
        QString line = QStringLiteral("#%1 0x%2").arg(i).arg(f.address, 0, 16);
        const QString function = f.located.function;
        if (!function.isEmpty() && function != QLatin1String("??"))
            line += QStringLiteral(" in ") + function;
        const QString place = f.located.place;
        if (!place.isEmpty() && !place.startsWith(QLatin1String("??")))
            line += QStringLiteral(" at ") + place;
        if (!f.module.isEmpty())
            line += QStringLiteral(" (%1+0x%2)").arg(QFileInfo(f.module).fileName())
                        .arg(f.lookup, 0, 16);
        lines << line;
    }
    return lines;
}

} // namespace jl::errorreport
