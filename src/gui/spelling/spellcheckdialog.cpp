#include "spellcheckdialog.h"

#include "spellcheckrun.h"

#include "core/ui/userinteraction.h"
#include "db/errors.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSpellCheck::TfrmSpellCheck(TSpellCheckRun &run, bool readOnly, QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowCloseButtonHint)
    , m_run(run)
    , m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("Spelling"));

    auto *lblNotFound = new QLabel(QStringLiteral("Not in dictionary:"), this);
    lblContext = new QLabel(this);
    lblContext->setObjectName(QStringLiteral("lblContext"));
    lblContext->setTextFormat(Qt::RichText);
    lblContext->setWordWrap(true);
    lblContext->setFrameShape(QFrame::StyledPanel);
    lblContext->setMinimumHeight(3 * fontMetrics().height());
    lblContext->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    edtChangeTo = new QLineEdit(this);
    edtChangeTo->setObjectName(QStringLiteral("edtChangeTo"));
    auto *lblChangeTo = new QLabel(QStringLiteral("C&hange to:"), this);
    lblChangeTo->setBuddy(edtChangeTo);
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    auto *lblSuggestions = new QLabel(QStringLiteral("Su&ggestions:"), this);
    lblSuggestions->setBuddy(lstSuggestions);

    auto button = [this](const QString &caption, const char *name) {
        auto *result = new QPushButton(caption, this);
        result->setObjectName(QString::fromLatin1(name));
        result->setAutoDefault(false);
        return result;
    };
    btnReplace = button(QStringLiteral("&Replace"), "btnReplace");
    btnIgnore = button(QStringLiteral("&Ignore"), "btnIgnore");
    btnIgnoreAll = button(QStringLiteral("I&gnore All"), "btnIgnoreAll");
    btnAdd = button(QStringLiteral("&Add"), "btnAdd");
    btnClose = button(QStringLiteral("&Close"), "btnClose");

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblNotFound, 0, 0);
    layout->addWidget(lblContext, 1, 0);
    layout->addWidget(lblChangeTo, 2, 0);
    layout->addWidget(edtChangeTo, 3, 0);
    layout->addWidget(lblSuggestions, 4, 0);
    layout->addWidget(lstSuggestions, 5, 0);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *each : {btnReplace, btnIgnore, btnIgnoreAll, btnAdd})
        buttons->addWidget(each);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons, 1, 1, 5, 1);
    layout->setRowStretch(5, 1);
    resize(460, 320);

    connect(btnReplace, &QPushButton::clicked, this, &TfrmSpellCheck::replaceWord);
    connect(btnIgnore, &QPushButton::clicked, this, &TfrmSpellCheck::ignoreWord);
    connect(btnIgnoreAll, &QPushButton::clicked, this, &TfrmSpellCheck::ignoreAll);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSpellCheck::addWord);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSuggestions, &QListWidget::currentTextChanged, edtChangeTo,
            &QLineEdit::setText);
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this,
            &TfrmSpellCheck::replaceWord);
    connect(edtChangeTo, &QLineEdit::textChanged, this, [this](const QString &text) {
        btnReplace->setEnabled(!m_readOnly && !text.isEmpty());
    });

    showWord();
}

void TfrmSpellCheck::showWord()
{
    const QStringList parts = m_run.context();
    if (parts.size() == 3) {
        lblContext->setText(parts[0].toHtmlEscaped()
                            + QStringLiteral("<b><font color=\"red\">")
                            + parts[1].toHtmlEscaped() + QStringLiteral("</font></b>")
                            + parts[2].toHtmlEscaped());
    }
    lstSuggestions->clear();
    const QStringList suggestions = m_run.suggestions();
    lstSuggestions->addItems(suggestions);
    edtChangeTo->setText(suggestions.isEmpty() ? m_run.word() : suggestions.first());
    if (!suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    btnReplace->setEnabled(!m_readOnly && !edtChangeTo->text().isEmpty());
    btnReplace->setDefault(btnReplace->isEnabled());
    btnIgnore->setDefault(!btnReplace->isEnabled());
}

void TfrmSpellCheck::next()
{
    if (m_run.findNext())
        showWord();
    else
        accept();
}

void TfrmSpellCheck::replaceWord()
{
    if (m_readOnly || !m_run.hasWord() || edtChangeTo->text().isEmpty())
        return;
    m_run.replace(edtChangeTo->text());
    next();
}

void TfrmSpellCheck::ignoreWord()
{
    m_run.ignore();
    next();
}

void TfrmSpellCheck::ignoreAll()
{
    m_run.ignoreAll();
    next();
}

void TfrmSpellCheck::addWord()
{
    try {
        m_run.add();
    } catch (const EQvError &error) {
        userInteraction().error(error.message());
        return;
    }
    next();
}
