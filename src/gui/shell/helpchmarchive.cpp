#include "helpchmarchive.h"

#include "db/errors.h"
#include "db/routines/stringroutines.h"

#include <QFile>

#include <chm_lib.h>

namespace {

int collectPath(chmFile *, chmUnitInfo *unit, void *context)
{
    static_cast<QStringList *>(context)->append(QString::fromUtf8(unit->path));
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

ChmHelpArchive::ChmHelpArchive(const QString &fileName)
    : m_file(chm_open(QFile::encodeName(fileName).constData()))
{
    if (!m_file) {
        throw EQvError(
            QStringLiteral("Help file %1 is not a compiled help file.").arg(QuotedText(fileName)));
    }
}

ChmHelpArchive::~ChmHelpArchive()
{
    chm_close(m_file);
}

std::optional<QByteArray> ChmHelpArchive::read(const QString &path) const
{
    chmUnitInfo unit{};
    const QByteArray name = path.toUtf8();
    if (chm_resolve_object(m_file, name.constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    QByteArray data(qsizetype(unit.length), Qt::Uninitialized);
    if (unit.length == 0)
        return data;
    const LONGINT64 got = chm_retrieve_object(m_file, &unit,
                                              reinterpret_cast<unsigned char *>(data.data()), 0,
                                              LONGINT64(unit.length));
    if (got <= 0)
        return std::nullopt;
    data.truncate(qsizetype(got));
    return data;
}

QStringList ChmHelpArchive::paths() const
{
    QStringList result;
    chm_enumerate(m_file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectPath, &result);
    return result;
}
