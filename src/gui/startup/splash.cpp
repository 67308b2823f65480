#include "splash.h"

#include "db/waitcursor.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>

#include <memory>
#include <optional>

TfrmSplash *frmSplash = nullptr;

namespace {

const QColor kTextColour(47, 95, 187);

// A product-neutral picture in place of the artwork.
QPixmap logoPicture()
{
    QPixmap picture(497, 237);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(214, 226, 246));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(kTextColour, 2));
    painter.drawLine(0, picture.height() - 2, picture.width(), picture.height() - 2);
    return picture;
}

QLabel *makeLabel(QWidget *parent, const QRect &geometry, int pixelHeight, bool bold)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kTextColour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

// Restores the screen cursor and frees the splash however the start-up ends.
class SplashGuard
{
public:
    explicit SplashGuard(bool show)
    {
        if (!show)
            return;
        m_splash = std::make_unique<TfrmSplash>();
        m_hourglass.emplace();
        m_splash->pbarPrimary->show();
        m_splash->lblPrimaryCaption->show();
        m_splash->show();
    }
    ~SplashGuard()
    {
        if (m_splash)
            m_splash->hide();
    }
    TfrmSplash *splash() const { return m_splash.get(); }

private:
    std::unique_ptr<TfrmSplash> m_splash;
    // Goes before the splash: the cursor is restored, then the splash freed.
    std::optional<WaitCursor> m_hourglass;
};

} // namespace

TfrmSplash::TfrmSplash(QWidget *owner)
    : TVekStartupForm(Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Owned by whoever made it; a parent would pull it into that window.
    Q_UNUSED(owner)
    setWindowTitle(QStringLiteral("Initializing..."));
    setFixedSize(531, 310);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, 531, 310);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    imgLogo = new QLabel(Panel1);
    imgLogo->setGeometry(16, 16, 497, 237);
    imgLogo->setPixmap(logoPicture());

    lblPROGRAM_GROUP = makeLabel(Panel1, QRect(8, 8, 500, 28), 24, true);
    lblMODULE_NAME = makeLabel(Panel1, QRect(8, 40, 500, 22), 19, true);
    lblVERSION_NO = makeLabel(Panel1, QRect(8, 64, 500, 16), 13, false);
    lblPrimaryCaption = makeLabel(Panel1, QRect(8, 256, 513, 25), 11, false);
    lblPrimaryCaption->setAlignment(Qt::AlignCenter);
    lblPrimaryCaption->setPalette(QApplication::palette());

    pbarPrimary = new QProgressBar(Panel1);
    pbarPrimary->setGeometry(16, 278, 500, 23);
    pbarPrimary->setRange(0, 100);
    pbarPrimary->setTextVisible(false);
    QPalette barPalette = pbarPrimary->palette();
    barPalette.setColor(QPalette::Highlight, kTextColour);
    pbarPrimary->setPalette(barPalette);
    pbarPrimary->hide();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this)
        frmSplash = nullptr;
}

void TfrmSplash::FormCreate()
{
    pbarPrimary->setValue(0);
    setFileName(QCoreApplication::applicationFilePath());
    FMaxSteps = 10;
    xiPrimaryStepCnt = 0;
}

void TfrmSplash::setModuleName(const QString &value)
{
    FModuleName = value;
    lblMODULE_NAME->setText(value);
}

void TfrmSplash::setProgramGroup(const QString &value)
{
    FProgramGroup = value;
    lblPROGRAM_GROUP->setText(value);
}

void TfrmSplash::setFileName(const QString &value)
{
    FFileName = value;
    RzVersionInfo.setFilePath(value);
    const TQvApplicationInfo &info = QvApplicationInfo();
    setProgramGroup(info.LongName.isEmpty()
                        ? RzVersionInfo.StringValue(TQvVersionInfo::FileDescriptionIndex)
                        : info.LongName);
    setModuleName(info.LongGroupName.isEmpty()
                      ? RzVersionInfo.StringValue(TQvVersionInfo::ProductNameIndex)
                      : info.LongGroupName);
    lblVERSION_NO->setText(QStringLiteral("Version ")
                           + RzVersionInfo.StringValue(TQvVersionInfo::FileVersionIndex));
}

void TfrmSplash::PrimaryStepIt(int iMax, const QString &sCaption)
{
    if (xiPrimaryStepCnt == 0) {
        lblPROGRAM_GROUP->show();
        lblMODULE_NAME->show();
        lblVERSION_NO->show();
        repaint();
    }
    ++xiPrimaryStepCnt;
    lblPrimaryCaption->setText(QStringLiteral("Initializing [") + sCaption.trimmed()
                               + QStringLiteral("]..."));
    lblPrimaryCaption->repaint();
    pbarPrimary->setValue(iMax > 0 ? xiPrimaryStepCnt * 100 / iMax : 0);
    // The splash repaints only here, while the next object is being made.
    QCoreApplication::processEvents();
}

void TfrmSplash::PrimaryStepIt(const QString &sCaption)
{
    PrimaryStepIt(FMaxSteps, sCaption);
}

void TfrmSplash::InitializeObjects(const QList<TQvCreationItem> &ACreationItems,
                                   bool AShowSplash)
{
    if (ACreationItems.isEmpty())
        return;
    SplashGuard guard(AShowSplash);
    TfrmSplash *splash = guard.splash();
    if (splash)
        splash->setMaxSteps(int(ACreationItems.size()) + 1);
    for (const TQvCreationItem &item : ACreationItems) {
        if (splash)
            splash->PrimaryStepIt(item.Caption);
        item.Create();
    }
    if (splash)
        splash->PrimaryStepIt(ACreationItems.last().Caption);
}
