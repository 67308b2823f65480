#include "corpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

QString corpusFile()
{
    // __FILE__ is relative to the folder the compiler ran in, which need not be
    // where the tests run (ctest starts them in their own binary folder): that
    // folder is looked for above the test program.
    const QString relative = QFileInfo(QStringLiteral(__FILE__))
                                 .dir()
                                 .filePath(QStringLiteral("../db/corpus/statements.txt"));
    if (QDir::isAbsolutePath(relative) || QFileInfo::exists(relative))
        return QDir::cleanPath(relative);
    for (QDir dir(QCoreApplication::applicationDirPath());; ) {
        const QString candidate = QDir::cleanPath(dir.filePath(relative));
        if (QFileInfo::exists(candidate) || !dir.cdUp())
            return candidate;
    }
}

QList<CorpusStatement> loadCorpus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<CorpusStatement> statements;
    CorpusStatement current;
    QStringList lines;
    auto finish = [&] {
        current.tsql = lines.join(QLatin1Char('\n')).trimmed();
        if (!current.name.isEmpty() && !current.tsql.isEmpty())
            statements << current;
        current = CorpusStatement();
        lines.clear();
    };
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : all) {
        if (line.trimmed() == QLatin1String("---")) {
            finish();
        } else if (line.startsWith(QLatin1String("#!"))) {
            const QStringList words = line.mid(2).simplified().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("execute"))
                current.execute = true;
            else if (words.value(0) == QLatin1String("function") && words.size() == 3)
                current.functions << qMakePair(words[1], words[2].toInt());
        } else if (line.startsWith(QLatin1Char('#'))) {
            if (current.name.isEmpty() && lines.isEmpty())
                current.name = line.mid(1).trimmed();
        } else {
            lines << line;
        }
    }
    finish();
    return statements;
}

namespace {

void placeholderFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

} // namespace

void installPlaceholderFunctions(sqlite3 *handle, const CorpusStatement &statement)
{
    for (const auto &fn : statement.functions) {
        sqlite3_create_function_v2(handle, fn.first.toUtf8().constData(), fn.second, SQLITE_UTF8,
                                   nullptr, placeholderFunction, nullptr, nullptr, nullptr);
    }
}
