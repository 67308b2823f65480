#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// Decides when a timed notice has been shown long enough. The real one counts
// seconds on a timer; tests substitute one that answers at once.
class NoticeCountdown
{
public:
    virtual ~NoticeCountdown() = default;
    // Calls `done` once `seconds` have passed; the notice is shown meanwhile.
    virtual void start(QWidget *notice, int seconds, std::function<void()> done) = 0;
};

class TimerCountdown : public NoticeCountdown
{
public:
    void start(QWidget *notice, int seconds, std::function<void()> done) override;
};

// A captioned text that stays on top for some seconds and closes by itself.
// The rest of the program takes no input meanwhile but keeps painting.
class TimedNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 450;

    TimedNotice(const QString &caption, const QString &text);

    // Shows the notice until the countdown ends, then closes it.
    static void run(const QString &caption, const QString &text, int seconds,
                    NoticeCountdown &countdown);

    const QLabel *label() const { return m_label; }

    // The label is three lines high, plus a line for each time the text fills
    // the width; the window adds four lines and 22 pixels.
    static int labelHeight(int lineHeight, int textWidth, int clientWidth);
    static int windowHeight(int lineHeight, int labelHeight);

private:
    QLabel *m_label;
};
