#include "helpwindow.h"

#include "helpbrowser.h"
#include "helpsitemap.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int PageRole = Qt::UserRole;

void addItems(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &sitemapFolder,
              const QList<HelpContentsItem> &items)
{
    for (const HelpContentsItem &entry : items) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entry.name.isEmpty() ? entry.local : entry.name);
        if (!entry.local.isEmpty()) {
            // Sitemap pages are relative to the sitemap's own folder.
            const bool absolute = entry.local.contains(QLatin1String("::"))
                                  || entry.local.startsWith(QLatin1Char('/'));
            const QString page = QDir::cleanPath(
                helpArchivePath(absolute ? entry.local : sitemapFolder + entry.local));
            const QString anchor = entry.local.section(QLatin1Char('#'), 1);
            item->setData(0, PageRole,
                          anchor.isEmpty() ? page : page + QLatin1Char('#') + anchor);
        }
        addItems(item, tree, sitemapFolder, entry.children);
    }
}

} // namespace

TfrmHelpViewer::TfrmHelpViewer(const HelpBook &book, QWidget *parent)
    : TVekThemeForm(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_book(book)
{
    setObjectName(QStringLiteral("frmHelpViewer"));
    setWindowTitle(m_book.title);
    setModal(false);
    resize(900, 600);

    m_back = new QPushButton(tr("&Back"), this);
    m_forward = new QPushButton(tr("&Forward"), this);
    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_browser = new THelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("hbPage"));
    m_browser->setArchive(m_book.archive);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({250, 650});

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this](const QUrl &url) { selectContentsItemOf(helpArchivePath(url.toString())); });
    connect(m_contents, &QTreeWidget::itemActivated, this,
            &TfrmHelpViewer::contentsItemChosen);
    connect(m_contents, &QTreeWidget::itemClicked, this, &TfrmHelpViewer::contentsItemChosen);

    fillContents();
}

void TfrmHelpViewer::showContents()
{
    if (!m_book.defaultTopic.isEmpty())
        m_browser->showPage(m_book.defaultTopic);
}

void TfrmHelpViewer::showTopic(qint64 context)
{
    Q_UNUSED(context)
    showContents();
}

void TfrmHelpViewer::fillContents()
{
    m_contents->clear();
    if (!m_book.contentsFile.isEmpty()) {
        if (const auto sitemap = m_book.archive->read(m_book.contentsFile)) {
            const QString folder = m_book.contentsFile.left(
                m_book.contentsFile.lastIndexOf(QLatin1Char('/')) + 1);
            addItems(nullptr, m_contents, folder, parseHelpSitemap(decodeHelpText(*sitemap)));
        }
    }
    m_contents->expandToDepth(0);
    m_contents->setVisible(m_contents->topLevelItemCount() > 0);
}

void TfrmHelpViewer::contentsItemChosen(QTreeWidgetItem *item)
{
    const QString page = item ? item->data(0, PageRole).toString() : QString();
    if (!page.isEmpty() && page != m_browser->currentPage())
        m_browser->showPage(page);
}

void TfrmHelpViewer::selectContentsItemOf(const QString &page)
{
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString itemPage =
            (*it)->data(0, PageRole).toString().section(QLatin1Char('#'), 0, 0);
        if (itemPage.compare(page, Qt::CaseInsensitive) == 0) {
            const QSignalBlocker block(m_contents);
            m_contents->setCurrentItem(*it);
            return;
        }
    }
}
