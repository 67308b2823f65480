#pragma once

#include "core/errorreport/errorreporter.h"

#include <QList>

// Answers the report dialog as told and remembers what it was shown.
class FakePresenter : public jl::errorreport::ReportPresenter
{
public:
    Choice present(const jl::errorreport::ErrorReport &report, int errorCount) override
    {
        shown << report;
        counts << errorCount;
        return answer;
    }
    QByteArray screenshot() override { return picture; }
    void sendFailed(const QString &failure) override { failures << failure; }

    Choice answer;
    QStringList failures;
    QByteArray picture;
    QList<jl::errorreport::ErrorReport> shown;
    QList<int> counts;
};

// Keeps what would have been sent.
class RecordingTransport : public jl::errorreport::ReportTransport
{
public:
    jl::errorreport::SendResult send(const jl::errorreport::ReportDestination &destination,
                                     const jl::errorreport::OutgoingReport &report) override
    {
        destinations << destination;
        reports << report;
        return {true, {}};
    }

    QList<jl::errorreport::ReportDestination> destinations;
    QList<jl::errorreport::OutgoingReport> reports;
};

#include <QMap>

#include <zip.h>

// What libzip reads from a report archive with the given password (none: null).
struct OpenedArchive
{
    bool listed = false;                 // the archive's directory could be read
    QMap<QString, QByteArray> contents;  // the entries that could be read
    QList<zip_uint16_t> methods;         // each entry's encryption method
    int unreadable = 0;                  // entries that could not be read
};

inline OpenedArchive openArchive(const QByteArray &bytes, const char *password)
{
    OpenedArchive result;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(),
                                                    zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return result;
    }
    result.listed = true;
    if (password)
        zip_set_default_password(archive, password);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        result.methods << stat.encryption_method;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(stat.size), '\0');
        if (!file || zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size)) {
            ++result.unreadable;
        } else {
            result.contents.insert(QString::fromUtf8(stat.name), data);
        }
        if (file)
            zip_fclose(file);
    }
    zip_discard(archive);
    return result;
}

// The archive password of the tests' installations.
inline constexpr char TestArchivePassword[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
