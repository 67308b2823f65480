/*
 * Shows a small fixed-size window with one progress bar while work runs on the caller's thread.
 * start sets the caption, the range and the step, centres the window, then shows and paints it.
 * StepIt then moves the bar on, and each call repaints only the bar. centre uses the window of the
 * widget given at construction while that widget exists, and the primary screen otherwise.
 */
#include "progresswindow.h"

#include <QApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmJail_Progress::TfrmJail_Progress(QWidget *centredOn)
    : TVekThemeForm(centredOn, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                   | Qt::MSWindowsFixedSizeDialogHint)
    , m_centredOn(centredOn)
{
    setObjectName(QStringLiteral("frmJail_Progress"));
    setModal(false);
    // Wide enough for a caption of a sentence in the title bar.
    setFixedSize(420, 44);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(ProgressBar1);
}

void TfrmJail_Progress::start(const QString &caption, int position, int maximum, int step)
{
    setWindowTitle(caption);
    m_step = step;
    ProgressBar1->setRange(0, maximum);
    // A position outside the range is clamped, so start("…", 150, 100, 10) shows a full bar rather
    // than an out-of-range value.
    ProgressBar1->setValue(qBound(0, position, maximum));
    centre();
    show();
    raise();
    repaint();
    // Pending paint and layout events run now so the window appears, while clicks and keys stay
    // queued and cannot start other work mid-step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmJail_Progress::StepIt()
{
    // A bar never started stands below its minimum.
    const int from = qMax(ProgressBar1->value(), ProgressBar1->minimum());
    // With value 95, step 10 and maximum 100, the bar stops at 100 instead of going past it.
    ProgressBar1->setValue(qMin(from + m_step, ProgressBar1->maximum()));
    ProgressBar1->repaint();
}

void TfrmJail_Progress::centre()
{
    QRect area;
    // m_centredOn is a QPointer, so a destroyed widget reads as null here and the screen is used
    // instead.
    if (m_centredOn)
        area = m_centredOn->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a widget nor a screen the area stays invalid, and the window keeps its
    // position.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}
