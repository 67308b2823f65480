#pragma once

#include "helparchive.h"
#include "themeforms.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class THelpBrowser;

// The help viewer: a help file's table of contents beside its pages. Opened
// without a modal loop; several can be open, one per help file.
class TfrmHelpViewer : public TVekThemeForm
{
    Q_OBJECT

public:
    explicit TfrmHelpViewer(const HelpBook &book, QWidget *parent = nullptr);

    const QString &helpFile() const { return m_book.fileName; }

    // The default topic, with the table of contents beside it.
    void showContents();
    // The topic of a context help number. Help files carry no map of context
    // numbers we read, so this is the default topic as well.
    void showTopic(qint64 context);

    THelpBrowser *browser() const { return m_browser; }
    QTreeWidget *contentsTree() const { return m_contents; }

private:
    void fillContents();
    void contentsItemChosen(QTreeWidgetItem *item);
    void selectContentsItemOf(const QString &page);

    HelpBook m_book;
    QTreeWidget *m_contents = nullptr;
    THelpBrowser *m_browser = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
};
