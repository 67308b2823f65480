#pragma once

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class TdtmAccess;

// Tells when the application has had no keyboard or mouse input for a set
// number of minutes. Any input anywhere in the program counts.
class TIdleWatcher : public QObject
{
    Q_OBJECT

public:
    // Monotonic milliseconds; tests move it by hand.
    using Clock = std::function<qint64()>;

    explicit TIdleWatcher(QObject *parent = nullptr);
    ~TIdleWatcher() override;

    // 0: never idle.
    void setLimitMinutes(int minutes) { m_limitMinutes = minutes; }
    int limitMinutes() const { return m_limitMinutes; }
    void setClock(Clock clock);

    // Watching starts with a fresh clock; stopped, nothing is ever idle.
    void start();
    void stop();
    bool watching() const { return m_watching; }
    void noteInput();
    bool idleTimeReached() const;

    // What the check timer runs; tests call it directly.
    void tmrIdleTimer();
    QTimer tmrIdle;
    std::function<void()> OnIdle;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Clock m_clock;
    qint64 m_lastInput = 0;
    int m_limitMinutes = 0;
    bool m_watching = false;
};

// The opaque panel that stands over the main window while it is locked: the
// locked user's name, a password field and Log Out. Nobody else can unlock.
class TLockScreen : public QFrame
{
    Q_OBJECT

public:
    TLockScreen(const QString &userName, QWidget *parent);

    // After a refused password; without a retry only Log Out is left.
    void showRefusal(const QString &message, bool mayRetry);

    QLabel *lblUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnUnlock = nullptr;
    QPushButton *btnLogOut = nullptr;
    QLabel *lblMessage = nullptr;

signals:
    void unlockRequested(const QString &password);
    void logOutRequested();

private:
    void requestUnlock();
};

// Locks the main window after the idle time: its menus, pages, search bar,
// saved searches and status bar are hidden behind the lock screen, and any
// other window of the program is covered. The window's timers run on; while
// locked they must raise nothing (they ask Locked()).
class TIdleLock : public QObject
{
    Q_OBJECT

public:
    // logOut ends the session and the program; the window does it as Exit does.
    TIdleLock(QMainWindow &window, TdtmAccess &access, std::function<void()> logOut);
    ~TIdleLock() override;

    // Starts watching with the access module's setting; 0 never locks.
    void start();
    void stop();

    void Lock();
    bool Locked() const { return m_locked; }
    TLockScreen *lockScreen() const { return m_locked ? m_screen.data() : nullptr; }
    // Checks the password through the server; unlocks when it is right.
    void Unlock(const QString &password);

    TIdleWatcher watcher;

signals:
    void lockedChanged(bool locked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideWindowParts();
    void restoreWindowParts();
    void coverOtherWindows();
    void placeScreen();
    bool inWindowOpenedSinceLock(const QWidget *widget) const;

    QMainWindow &m_window;
    TdtmAccess &m_access;
    std::function<void()> m_logOut;
    bool m_locked = false;
    QPointer<TLockScreen> m_screen;
    QList<QPointer<QWidget>> m_hidden;
    QList<QPointer<QWidget>> m_covers;
    // The program's windows when it locked; one opened later (a message, an
    // error report) is answered as usual, or it would block the lock screen.
    QList<QPointer<QWidget>> m_windowsAtLock;
    QPointer<QWidget> m_focus;
};
