#include "aboutform.h"

#include "productartwork.h"

#include "db/errors.h"
#include "db/settings/settingslocator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString LegalNotice = QStringLiteral(
    "Copyright \u00a9 the makers of the Jail Log workstation.\n"
    "All rights reserved. Use is subject to the licence agreement.\n");

const QString CopyWarning = QStringLiteral(
    "Warning: this computer program is protected by copyright law and international\n"
    "treaties. Unauthorised reproduction or distribution of this program, or any\n"
    "portion of it, may result in severe civil and criminal penalties, and will be\n"
    "prosecuted to the maximum extent possible under the law.\n");

// The name as the file system spells it, when the file is there.
QString fullPathAsStored(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

QLabel *boldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit *memo(QWidget *parent, const QString &name)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent, TAboutSources sources)
    : TVekThemeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(668, 360);
    if (m_sources.processFile.isEmpty())
        m_sources.processFile = QCoreApplication::applicationFilePath();

    pcAbout = new QStackedWidget(this);
    pcAbout->setObjectName(QStringLiteral("pcAbout"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcAbout);
    buildAboutPage();
    buildFileVersionsPage();

    setFilename(QCoreApplication::applicationFilePath());
    pcAbout->setCurrentWidget(tsAbout);
}

void TfrmAbout::buildAboutPage()
{
    tsAbout = new QWidget(pcAbout);
    tsAbout->setObjectName(QStringLiteral("tsAbout"));
    pcAbout->addWidget(tsAbout);

    auto *picturePanel = new QLabel(tsAbout);
    picturePanel->setObjectName(QStringLiteral("pnlPicture"));
    picturePanel->setAutoFillBackground(true);
    QPalette white = picturePanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    picturePanel->setPalette(white);
    picturePanel->setAlignment(Qt::AlignCenter);
    picturePanel->setPixmap(productArtwork(QSize(180, 180)));
    picturePanel->setFixedWidth(200);

    lblPROGRAM_GROUP = boldLabel(tsAbout);
    lblPROGRAM_GROUP->setObjectName(QStringLiteral("lblPROGRAM_GROUP"));
    lblMODULE_NAME = boldLabel(tsAbout);
    lblMODULE_NAME->setObjectName(QStringLiteral("lblMODULE_NAME"));
    lblVERSION_NO = boldLabel(tsAbout);
    lblVERSION_NO->setObjectName(QStringLiteral("lblVERSION_NO"));

    pnlParentAppInfo = new QWidget(tsAbout);
    pnlParentAppInfo->setObjectName(QStringLiteral("pnlParentAppInfo"));
    lblParentAppInfo = new QLabel(pnlParentAppInfo);
    lblParentAppInfo->setObjectName(QStringLiteral("lblParentAppInfo"));
    auto *parentLayout = new QFormLayout(pnlParentAppInfo);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->addRow(QStringLiteral("Parent Application"), lblParentAppInfo);

    auto *configPanel = new QWidget(tsAbout);
    configPanel->setObjectName(QStringLiteral("pnlConfigFile"));
    lblConfigFile = new QLabel(configPanel);
    lblConfigFile->setObjectName(QStringLiteral("lblConfigFile"));
    lblConfigFile->setWordWrap(true);
    lblConfigFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *configLayout = new QFormLayout(configPanel);
    configLayout->setContentsMargins(0, 0, 0, 0);
    configLayout->addRow(QStringLiteral("Configuration File"), lblConfigFile);

    lblDBAccessTypes = new QLabel(tsAbout);
    lblDBAccessTypes->setObjectName(QStringLiteral("lblDBAccessTypes"));

    mmoLegal = memo(tsAbout, QStringLiteral("mmoLegal"));
    mmoLegal->setPlainText(LegalNotice);
    mmoLegal->setFixedHeight(2 * fontMetrics().lineSpacing() + 12);

    btnFileVersions = new QPushButton(QStringLiteral("File &Versions"), tsAbout);
    btnFileVersions->setObjectName(QStringLiteral("btnFileVersions"));
    btnOK = new QPushButton(QStringLiteral("OK"), tsAbout);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    mmoWarning = memo(tsAbout, QStringLiteral("mmoWarning"));
    mmoWarning->setPlainText(CopyWarning);
    QPalette grey = mmoWarning->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    grey.setColor(QPalette::Text, Qt::darkGray);
    mmoWarning->setPalette(grey);
    mmoWarning->setFixedHeight(3 * fontMetrics().lineSpacing() + 12);

    auto *values = new QFormLayout;
    values->addRow(QStringLiteral("Program Group"), lblPROGRAM_GROUP);
    values->addRow(QStringLiteral("Module"), lblMODULE_NAME);
    values->addRow(QStringLiteral("Version"), lblVERSION_NO);
    values->addRow(QStringLiteral("Database Access Type"), lblDBAccessTypes);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFileVersions);
    buttons->addWidget(btnOK);

    auto *right = new QVBoxLayout;
    right->addLayout(values);
    right->addWidget(pnlParentAppInfo);
    right->addWidget(configPanel);
    right->addStretch();
    right->addWidget(mmoLegal);
    right->addLayout(buttons);

    auto *top = new QHBoxLayout;
    top->addWidget(picturePanel);
    top->addLayout(right, 1);

    auto *page = new QVBoxLayout(tsAbout);
    page->addLayout(top, 1);
    page->addWidget(mmoWarning);

    connect(btnFileVersions, &QPushButton::clicked, this, &TfrmAbout::btnFileVersionsClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::buildFileVersionsPage()
{
    tsFileVersions = new QWidget(pcAbout);
    tsFileVersions->setObjectName(QStringLiteral("tsFileVersions"));
    pcAbout->addWidget(tsFileVersions);

    lvFileVersions = new QTreeWidget(tsFileVersions);
    lvFileVersions->setObjectName(QStringLiteral("lvFileVersions"));
    lvFileVersions->setRootIsDecorated(false);
    lvFileVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFileVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFileVersions->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Full Path")});
    lvFileVersions->header()->setStretchLastSection(false);
    lvFileVersions->setColumnWidth(0, 150);
    lvFileVersions->setColumnWidth(1, 100);
    lvFileVersions->setColumnWidth(2, 385);
    lvFileVersions->header()->setSectionsClickable(true);
    lvFileVersions->header()->setSortIndicatorShown(true);
    connect(lvFileVersions->header(), &QHeaderView::sectionClicked, this,
            &TfrmAbout::lvFileVersionsColumnClick);

    btnOk2 = new QPushButton(QStringLiteral("OK"), tsFileVersions);
    btnOk2->setObjectName(QStringLiteral("btnOk2"));
    connect(btnOk2, &QPushButton::clicked, this, &TfrmAbout::showAboutPage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk2);
    auto *page = new QVBoxLayout(tsFileVersions);
    page->addWidget(lvFileVersions, 1);
    page->addLayout(buttons);
}

void TfrmAbout::showAboutPage()
{
    pcAbout->setCurrentWidget(tsAbout);
    btnOK->setDefault(true);
}

void TfrmAbout::reject()
{
    if (pcAbout->currentWidget() == tsFileVersions)
        showAboutPage();
    else
        TVekThemeForm::reject();
}

void TfrmAbout::setFilename(const QString &fileName)
{
    FFilename = fullPathAsStored(fileName);
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    FormShow();
    TVekThemeForm::showEvent(event);
}

void TfrmAbout::changeEvent(QEvent *event)
{
    TVekThemeForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        repaint();
}

void TfrmAbout::FormShow()
{
    const TModuleVersion version =
        m_sources.versions->read(FFilename).value_or(TModuleVersion{});
    const QString group = m_sources.LongGroupName.isEmpty() ? version.productName
                                                            : m_sources.LongGroupName;
    const QString module = m_sources.LongName.isEmpty() ? version.fileDescription
                                                        : m_sources.LongName;
    setWindowTitle(QStringLiteral("About ") + module);
    lblPROGRAM_GROUP->setText(group);
    lblMODULE_NAME->setText(module);
    lblVERSION_NO->setText(QFileInfo(FFilename).fileName() + QLatin1Char(' ')
                           + version.fileVersion);

    try {
        lblConfigFile->setText(jl::settings::LocateSettingsFile(QString(), *m_sources.probe));
    } catch (const EQvError &e) {
        lblConfigFile->setText(e.message());
    }

    lblDBAccessTypes->setText(
        version.custom.value(QStringLiteral("DataAccessMethod"), QStringLiteral("SQL Server")));

    mmoLegal->setPlainText(mmoLegal->toPlainText().trimmed());
    mmoWarning->setPlainText(mmoWarning->toPlainText()
                                 .replace(QLatin1String("\r\n"), QLatin1String(" "))
                                 .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                 .trimmed());
    showParentApplication();
}

void TfrmAbout::showParentApplication()
{
    const QString process = fullPathAsStored(m_sources.processFile);
    std::optional<TModuleVersion> version;
    if (process.compare(FFilename, Qt::CaseInsensitive) != 0)
        version = m_sources.versions->read(process);
    if (version) {
        lblParentAppInfo->setText(QFileInfo(process).fileName() + QLatin1Char(' ')
                                  + version->fileVersion);
    }
    pnlParentAppInfo->setVisible(version.has_value());
}

void TfrmAbout::btnFileVersionsClick()
{
    const std::optional<QStringList> modules = m_sources.modules->modules();
    if (!modules)
        return;
    lvFileVersions->clear();
    for (const QString &path : *modules) {
        const auto version = m_sources.versions->read(path);
        auto *row = new QTreeWidgetItem(lvFileVersions);
        row->setText(0, QFileInfo(path).fileName());
        row->setText(1, version ? version->fileVersion : QString());
        row->setText(2, path);
    }
    sortFileVersions();
    pcAbout->setCurrentWidget(tsFileVersions);
    btnOk2->setDefault(true);
}

void TfrmAbout::lvFileVersionsColumnClick(int column)
{
    if (column == iSortColumn) {
        bSortDescending = !bSortDescending;
    } else {
        iSortColumn = column;
        bSortDescending = false;
    }
    sortFileVersions();
}

void TfrmAbout::sortFileVersions()
{
    QList<QTreeWidgetItem *> rows;
    while (lvFileVersions->topLevelItemCount() > 0)
        rows << lvFileVersions->takeTopLevelItem(0);
    const int column = iSortColumn;
    const bool descending = bSortDescending;
    std::stable_sort(rows.begin(), rows.end(), [column, descending](auto *a, auto *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
    lvFileVersions->addTopLevelItems(rows);
    lvFileVersions->header()->setSortIndicator(column, descending ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
}
