#include "timednotice.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

void TimerCountdown::start(QWidget *notice, int seconds, std::function<void()> done)
{
    QTimer::singleShot(std::max(seconds, 0) * 1000, notice, std::move(done));
}

TimedNotice::TimedNotice(const QString &caption, const QString &text)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowStaysOnTopHint)
    , m_label(new QLabel(text, this))
{
    setObjectName(QStringLiteral("frmTimedNotice"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);

    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const int textWidth = metrics.horizontalAdvance(text);
    const int height = labelHeight(lineHeight, textWidth, Width);

    m_label->setObjectName(QStringLiteral("lblNotice"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setGeometry(10, 10, Width - 20, height);
    setFixedSize(Width, windowHeight(lineHeight, height));

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

int TimedNotice::labelHeight(int lineHeight, int textWidth, int clientWidth)
{
    if (textWidth > clientWidth)
        return lineHeight * (3 + textWidth / clientWidth);
    return lineHeight * 3;
}

int TimedNotice::windowHeight(int lineHeight, int labelHeight)
{
    return labelHeight + 4 * lineHeight + 22;
}

void TimedNotice::run(const QString &caption, const QString &text, int seconds,
                      NoticeCountdown &countdown)
{
    TimedNotice notice(caption, text);
    QEventLoop loop;
    bool finished = false;
    notice.show();
    notice.raise();
    // The local loop keeps the program painting; the modality keeps the rest
    // of it from taking input until the notice closes.
    countdown.start(&notice, seconds, [&loop, &finished] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    notice.close();
}
