#pragma once

#include "helparchive.h"

#include <QTextBrowser>

#include <memory>

// Shows the pages of a help archive. Pages are addressed as "help:/path"; links
// within the file follow, links to the web or mail open outside.
class THelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit THelpBrowser(QWidget *parent = nullptr);

    void setArchive(std::shared_ptr<const HelpArchive> archive);
    // Shows the page at an archive path (an anchor after "#" is kept).
    void showPage(const QString &archivePath);
    // The archive path of the page shown; empty when none.
    QString currentPage() const;

    static QUrl pageUrl(const QString &archivePath);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &link);

    std::shared_ptr<const HelpArchive> m_archive;
};
