#include "reportarchive.h"

#include "db/errors.h"

#include <QRegularExpression>

#include <zip.h>

#include <memory>

namespace jl::errorreport {

namespace {

struct SourceDeleter
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

[[noreturn]] void fail(const QString &what, zip_error_t *error)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw EQvError(QStringLiteral("The error report archive cannot be made (%1): %2")
                       .arg(what, reason));
}

QByteArray readAll(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        fail(QStringLiteral("reading it back"), zip_source_error(source));
    QByteArray bytes;
    char chunk[8192];
    zip_int64_t n = 0;
    while ((n = zip_source_read(source, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    zip_source_close(source);
    if (n < 0)
        fail(QStringLiteral("reading it back"), zip_source_error(source));
    return bytes;
}

} // namespace

bool isArchivePassword(const QString &password)
{
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return guid.match(password).hasMatch();
}

QByteArray encryptedArchive(const QList<Attachment> &files, const QString &password)
{
    if (password.isEmpty())
        throw EQvError(QStringLiteral("The error report archive needs a password."));
    const QByteArray secret = password.toUtf8();
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        fail(QStringLiteral("memory"), &error);
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        fail(QStringLiteral("opening"), &error);
    // The archive owns the buffer from here; keep it to read the result.
    zip_source_keep(buffer.get());
    auto discard = [&](const QString &what) {
        zip_error_t copy;
        zip_error_init(&copy);
        zip_error_set(&copy, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        fail(what, &copy);
    };
    for (const Attachment &file : files) {
        zip_source_t *data = zip_source_buffer(archive, file.data.constData(),
                                               zip_uint64_t(file.data.size()), 0);
        if (!data)
            discard(file.fileName);
        const zip_int64_t index = zip_file_add(archive, file.fileName.toUtf8().constData(),
                                               data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            discard(file.fileName);
        }
        if (zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256,
                                    secret.constData()) < 0)
            discard(file.fileName);
    }
    if (zip_close(archive) < 0)
        discard(QStringLiteral("writing"));
    return readAll(buffer.get());
}

} // namespace jl::errorreport
