#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The pages of one help file. Paths inside it are absolute ("/topics/a.htm").
class HelpArchive
{
public:
    virtual ~HelpArchive() = default;

    // The object's bytes, or nothing when the archive has no such object.
    virtual std::optional<QByteArray> read(const QString &path) const = 0;
    // Every object's path, in the archive's own order.
    virtual QStringList paths() const = 0;
};

// Plain HTML help: the pages are files of one folder and the folders below it.
class FolderHelpArchive : public HelpArchive
{
public:
    explicit FolderHelpArchive(const QString &folder);

    std::optional<QByteArray> read(const QString &path) const override;
    QStringList paths() const override;

private:
    QString m_folder;
};

// What a compiled help file's "/#SYSTEM" object names; empty when absent.
struct ChmSystemInfo
{
    QString contentsFile;  // the .hhc sitemap, as an archive path
    QString defaultTopic;  // as an archive path
    QString title;
};
ChmSystemInfo parseChmSystem(const QByteArray &data);

// A help file made ready for the help window.
struct HelpBook
{
    QString fileName;  // the file opened
    std::shared_ptr<const HelpArchive> archive;
    QString defaultTopic;  // archive path
    QString contentsFile;  // archive path of the sitemap; empty when there is none
    QString title;
};

// A compiled help file described by its "/#SYSTEM" object, with the usual names
// standing in for what it does not say.
HelpBook helpBookFromArchive(const QString &fileName,
                             std::shared_ptr<const HelpArchive> archive);

// Opens a .chm (any letter case) through libchm, any other file as plain HTML help
// whose contents are a sitemap of the same base name beside it. Throws EQvError.
HelpBook openHelpBook(const QString &fileName);

// The archive path a link points at: "help:/a.htm", "a.htm" resolved already,
// and "ms-its:x.chm::/a.htm" style links within the same file.
QString helpArchivePath(const QString &link);
