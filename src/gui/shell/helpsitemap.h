#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a help file's table of contents.
struct HelpContentsItem
{
    QString name;
    QString local;  // the page, as written in the sitemap; empty for a plain heading
    QList<HelpContentsItem> children;

    bool operator==(const HelpContentsItem &) const = default;
};

// The entries of an HTML Help sitemap (.hhc): nested lists of "text/sitemap"
// objects with "Name" and "Local" parameters. Tolerates the loose HTML the help
// compilers write (any letter case, unquoted values, unclosed items).
QList<HelpContentsItem> parseHelpSitemap(const QString &text);

// A sitemap's bytes as text: the charset its meta tag names, else UTF-8 when
// valid, else Latin 1.
QString decodeHelpText(const QByteArray &data);
