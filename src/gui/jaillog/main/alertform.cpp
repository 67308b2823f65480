/*
 * Builds a fixed-size, always-on-top warning window with an icon, centered bold wrapped text and a
 * default OK button at fixed coordinates. OK only hides the window, and the global frmAlert
 * pointer is cleared when the window it names is destroyed.
 */
#include "alertform.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

TfrmAlert *frmAlert = nullptr;

TfrmAlert::TfrmAlert(QWidget *owner)
    : TVekThemeForm(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Warning"));
    setFixedSize(452, 97);

    imgWarning = new QLabel(this);
    imgWarning->setObjectName(QStringLiteral("imgWarning"));
    imgWarning->setGeometry(12, 14, 32, 32);
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    lblWarningText = new QLabel(this);
    lblWarningText->setObjectName(QStringLiteral("lblWarningText"));
    lblWarningText->setGeometry(56, 6, 385, 48);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setBold(true);
    lblWarningText->setFont(font);
    lblWarningText->setAlignment(Qt::AlignCenter);
    lblWarningText->setWordWrap(true);

    pbOk = new QPushButton(QStringLiteral("&OK"), this);
    pbOk->setObjectName(QStringLiteral("pbOk"));
    pbOk->setGeometry(188, 62, 75, 25);
    pbOk->setDefault(true);
    connect(pbOk, &QPushButton::clicked, this, [this] { pbOkClick(); });
}

TfrmAlert::~TfrmAlert()
{
    // Only the instance frmAlert names clears it; destroying any other instance leaves the pointer
    // alone.
    if (frmAlert == this)
        frmAlert = nullptr;
}

void TfrmAlert::pbOkClick()
{
    // Hidden rather than closed, so the window and its text remain for the next showing.
    hide();
}
