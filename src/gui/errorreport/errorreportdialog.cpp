#include "errorreportdialog.h"

#include "core/ui/userinteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using jl::errorreport::ErrorReport;
using jl::errorreport::Fact;
using jl::errorreport::ReportPresenter;

TErrorReportDialog::TErrorReportDialog(const ErrorReport &report, int errorCount,
                                       QWidget *parent)
    : TVekThemeForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_send(new QCheckBox(tr("Send this error report to technical support"), this))
    , m_screenshot(new QCheckBox(tr("Attach a screenshot"), this))
    , m_reproduce(new QPlainTextEdit(this))
    , m_details(new QPlainTextEdit(this))
    , m_detailsButton(new QPushButton(tr("Details"), this))
    , m_terminate(new QPushButton(tr("Terminate"), this))
    , m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("frmErrorReport"));
    setWindowTitle(tr("%1 - Error").arg(report.productName));
    setWindowModality(Qt::ApplicationModal);

    auto *message = new QLabel(report.errorMessage, this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    m_send->setObjectName(QStringLiteral("chkSend"));
    m_send->setChecked(true);
    m_screenshot->setObjectName(QStringLiteral("chkScreenshot"));
    m_screenshot->setChecked(true);
    connect(m_send, &QCheckBox::toggled, m_screenshot, &QWidget::setEnabled);

    m_reproduce->setObjectName(QStringLiteral("memReproduce"));
    m_reproduce->setPlaceholderText(tr("What were you doing when the error occurred?"));
    m_reproduce->setMaximumHeight(80);

    m_details->setObjectName(QStringLiteral("memDetails"));
    m_details->setReadOnly(true);
    m_details->setPlainText(report.text());
    m_details->setVisible(false);

    m_detailsButton->setObjectName(QStringLiteral("btnDetails"));
    m_detailsButton->setCheckable(true);
    connect(m_detailsButton, &QPushButton::toggled, m_details, &QWidget::setVisible);

    m_terminate->setObjectName(QStringLiteral("btnTerminate"));
    m_terminate->setVisible(errorCount > 1);
    connect(m_terminate, &QPushButton::clicked, this, [this] {
        m_terminateChosen = true;
        accept();
    });

    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_detailsButton);
    buttons->addStretch();
    buttons->addWidget(m_terminate);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(m_send);
    layout->addWidget(m_screenshot);
    layout->addWidget(new QLabel(tr("Steps to reproduce:"), this));
    layout->addWidget(m_reproduce);
    layout->addWidget(m_details, 1);
    layout->addLayout(buttons);
    resize(520, 300);
}

void TErrorReportDialog::startAutoClose(NoticeCountdown &countdown)
{
    countdown.start(this, AutoCloseSeconds, [this] {
        if (isVisible())
            accept();
    });
}

ReportPresenter::Choice TErrorReportDialog::choice() const
{
    ReportPresenter::Choice c;
    c.send = m_send->isChecked();
    c.attachScreenshot = c.send && m_screenshot->isChecked();
    c.terminate = m_terminateChosen;
    c.reproduceText = m_reproduce->toPlainText();
    return c;
}

DialogReportPresenter::DialogReportPresenter(std::unique_ptr<NoticeCountdown> countdown)
    : m_countdown(countdown ? std::move(countdown) : std::make_unique<TimerCountdown>())
{}

ReportPresenter::Choice DialogReportPresenter::present(const ErrorReport &report,
                                                       int errorCount)
{
    TErrorReportDialog dialog(report, errorCount);
    dialog.startAutoClose(*m_countdown);
    dialog.exec();
    return dialog.choice();
}

QByteArray DialogReportPresenter::screenshot()
{
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    window->grab().save(&buffer, "PNG");
    return png;
}

namespace {

QString controlText(const QWidget *control)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : QStringLiteral("****");
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    return {};
}

} // namespace

QList<Fact> DialogReportPresenter::windowFacts()
{
    QList<Fact> facts;
    if (const QWidget *window = QApplication::activeWindow()) {
        facts << Fact{QStringLiteral("Active window"),
                      QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(
                                                          window->metaObject()->className()),
                                                      window->windowTitle())};
    }
    if (const QWidget *control = QApplication::focusWidget()) {
        facts << Fact{QStringLiteral("Active control"),
                      QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(
                                                          control->metaObject()->className()),
                                                      controlText(control))};
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        facts << Fact{QStringLiteral("Display mode"),
                      QStringLiteral("%1 x %2, %3 bit")
                          .arg(screen->size().width())
                          .arg(screen->size().height())
                          .arg(screen->depth())};
    }
    return facts;
}

void DialogReportPresenter::sendFailed(const QString &failure)
{
    userInteraction().warning(
        QStringLiteral("The error report could not be sent.\n%1").arg(failure));
}
