/*
 * Locks the program after a spell without input. TIdleWatcher filters every application event,
 * notes the time of each keyboard, mouse, wheel or touch input, and checks every 10 seconds
 * whether the limit in minutes has passed, then calls OnIdle. TIdleLock wires OnIdle to Lock. Lock
 * hides the main window's menu bar, central widget and status bar, covers the program's other
 * visible windows, and puts a TLockScreen over the main window or an open modal dialog. It then
 * filters directed input so that only the screen and windows opened later get it. Unlock checks
 * the password through the access module, undoes all of this and starts watching again.
 */
#include "idlelock.h"

#include "core/access/dmaccess.h"
#include "db/errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Coarse enough to cost nothing, fine enough for a limit in minutes.
constexpr int kCheckIntervalMs = 10 * 1000;

qint64 monotonicMs()
{
    // One timer, started on first use, serves every watcher, so all readings share one monotonic
    // origin.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool isInput(QEvent::Type type)
{
    // Presses, moves, wheel and touch starts count as activity; releases do not, since each
    // follows a press.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

bool isDirectedInput(QEvent::Type type)
{
    // The events the lock blocks: key and button presses and releases, double clicks, wheel and
    // shortcut events; mouse moves pass.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

QPalette lockPalette(const QPalette &base)
{
    QPalette palette = base;
    palette.setColor(QPalette::Window, QColor(38, 50, 66));
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

// A plain opaque panel over another window of the program while locked.
QWidget *coverOf(QWidget *window)
{
    // The cover is a child of the window, sized to its rect at lock time and raised above its
    // siblings; it is not resized later, and Unlock deletes it.
    auto *cover = new QWidget(window);
    cover->setAutoFillBackground(true);
    cover->setPalette(lockPalette(cover->palette()));
    cover->setGeometry(window->rect());
    cover->raise();
    cover->show();
    return cover;
}

} // namespace

// --- idle watcher ------------------------------------------------------------------

TIdleWatcher::TIdleWatcher(QObject *parent)
    : QObject(parent)
    , m_clock(monotonicMs)
{
    tmrIdle.setInterval(kCheckIntervalMs);
    connect(&tmrIdle, &QTimer::timeout, this, [this] { tmrIdleTimer(); });
    // Filtering the application object sees the events of every widget, so input in any window
    // resets the idle time.
    qApp->installEventFilter(this);
}

TIdleWatcher::~TIdleWatcher()
{
    qApp->removeEventFilter(this);
}

void TIdleWatcher::setClock(Clock clock)
{
    // An empty clock restores the monotonic one; the last-input time is read again from the new
    // clock so readings from the two clocks are never compared.
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
    m_lastInput = m_clock();
}

void TIdleWatcher::start()
{
    // A limit of 0 or less leaves the watcher stopped and the timer off.
    m_watching = m_limitMinutes > 0;
    m_lastInput = m_clock();
    if (m_watching)
        tmrIdle.start();
}

void TIdleWatcher::stop()
{
    m_watching = false;
    tmrIdle.stop();
}

void TIdleWatcher::noteInput()
{
    m_lastInput = m_clock();
}

bool TIdleWatcher::idleTimeReached() const
{
    // The limit is widened to 64 bits before it is multiplied. Example: a 5-minute limit is 300000
    // ms; with checks every 10 s, OnIdle fires 300 to 310 s after the last input.
    return m_watching && m_clock() - m_lastInput >= qint64(m_limitMinutes) * 60 * 1000;
}

void TIdleWatcher::tmrIdleTimer()
{
    // Lock stops the watcher, so OnIdle fires once per lock.
    if (idleTimeReached() && OnIdle)
        OnIdle();
}

bool TIdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The event always goes on; the filter only notes the time.
    if (m_watching && isInput(event->type()))
        noteInput();
    return QObject::eventFilter(watched, event);
}

// --- lock screen -------------------------------------------------------------------

TLockScreen::TLockScreen(const QString &userName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LockScreen"));
    setAutoFillBackground(true);
    setPalette(lockPalette(palette()));

    auto *title = new QLabel(QStringLiteral("Jail Log Locked"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    title->setFont(big);
    // %1 appears twice; arg fills both with the user name.
    lblUser = new QLabel(QStringLiteral("This workstation was locked for %1 while nobody "
                                        "used it.\nEnter the password of %1 to go on, or log "
                                        "out.")
                             .arg(userName),
                         this);
    auto *lblPassword = new QLabel(QStringLiteral("&Password:"), this);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setFixedWidth(200);
    // The buddy makes Alt+P put the focus in the password field.
    lblPassword->setBuddy(edtPassword);
    btnUnlock = new QPushButton(QStringLiteral("&Unlock"), this);
    btnLogOut = new QPushButton(QStringLiteral("Log &Out"), this);
    lblMessage = new QLabel(this);
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet(QStringLiteral("color: #ff9a9a;"));

    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(lblPassword);
    passwordRow->addWidget(edtPassword);
    passwordRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUnlock);
    buttons->addWidget(btnLogOut);
    buttons->addStretch();

    auto *box = new QWidget(this);
    box->setFixedWidth(440);
    auto *inner = new QVBoxLayout(box);
    inner->setSpacing(12);
    inner->addWidget(title);
    inner->addWidget(lblUser);
    inner->addLayout(passwordRow);
    inner->addLayout(buttons);
    inner->addWidget(lblMessage);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();

    connect(btnUnlock, &QPushButton::clicked, this, [this] { requestUnlock(); });
    connect(edtPassword, &QLineEdit::returnPressed, this, [this] { requestUnlock(); });
    connect(btnLogOut, &QPushButton::clicked, this, [this] { emit logOutRequested(); });
}

void TLockScreen::requestUnlock()
{
    QString typed = edtPassword->text();
    // The field is emptied before the signal, and the local copy is overwritten with spaces once
    // the handlers have returned.
    edtPassword->clear();
    emit unlockRequested(typed);
    typed.fill(QLatin1Char(' '));
}

void TLockScreen::showRefusal(const QString &message, bool mayRetry)
{
    lblMessage->setText(message);
    edtPassword->clear();
    // Without a retry the field and Unlock are hidden and Log Out becomes the default button, so
    // Return logs out.
    edtPassword->setEnabled(mayRetry);
    btnUnlock->setEnabled(mayRetry);
    if (mayRetry) {
        edtPassword->setFocus();
    } else {
        edtPassword->hide();
        btnUnlock->hide();
        btnLogOut->setDefault(true);
        btnLogOut->setFocus();
    }
}

// --- the lock ----------------------------------------------------------------------

TIdleLock::TIdleLock(QMainWindow &window, TdtmAccess &access, std::function<void()> logOut)
    : QObject(&window)
    , m_window(window)
    , m_access(access)
    , m_logOut(std::move(logOut))
{
    // The limit is read once, here; start() reuses it.
    watcher.setLimitMinutes(access.IdleLockMinutes());
    watcher.OnIdle = [this] { Lock(); };
}

TIdleLock::~TIdleLock()
{
    qApp->removeEventFilter(this);
}

void TIdleLock::start()
{
    // Starting while locked is skipped; Unlock restarts the watcher itself.
    if (!m_locked)
        watcher.start();
}

void TIdleLock::stop()
{
    watcher.stop();
}

void TIdleLock::Lock()
{
    // A second Lock while locked does nothing, so the screen and covers are built once.
    if (m_locked)
        return;
    m_locked = true;
    watcher.stop();
    // Kept in a QPointer; the widget gets the focus back on unlock if it still exists.
    m_focus = QApplication::focusWidget();
    // An open menu would stay above everything.
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    // The window's parts are hidden rather than covered, so nothing in them can be read or
    // reached.
    hideWindowParts();

    // A modal window of the program blocks the main window: the lock screen
    // then stands as a window of its own over it, above the covered dialog,
    // which goes on where it was once the user is back.
    QWidget *modal = QApplication::activeModalWidget();
    // The list is taken before the lock screen exists; inWindowOpenedSinceLock leaves the screen
    // out by name.
    m_windowsAtLock.clear();
    for (QWidget *window : QApplication::topLevelWidgets())
        m_windowsAtLock << window;
    coverOtherWindows();
    const QString user = m_access.UserName();
    // As a child of the main window, the screen fills its client area; as its own frameless
    // application-modal window, it takes the main window's frame geometry in placeScreen.
    if (modal && modal != &m_window) {
        m_screen = new TLockScreen(user, modal);
        m_screen->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_screen->setWindowModality(Qt::ApplicationModal);
    } else {
        m_screen = new TLockScreen(user, &m_window);
    }
    placeScreen();
    connect(m_screen, &TLockScreen::unlockRequested, this,
            [this](const QString &password) { Unlock(password); });
    connect(m_screen, &TLockScreen::logOutRequested, this, [this] {
        if (m_logOut)
            m_logOut();
    });
    // The filter goes on only after the screen exists, since it lets through only the screen's
    // input.
    qApp->installEventFilter(this);
    m_screen->show();
    m_screen->raise();
    m_screen->activateWindow();
    m_screen->edtPassword->setFocus();

    try {
        // The screen already shows when the server is told.
        m_access.LockSession();
    } catch (const std::exception &e) {
        // Nothing may pop up over the lock; the screen says it.
        m_screen->lblMessage->setText(errorMessage(e));
    }
    emit lockedChanged(true);
}

void TIdleLock::Unlock(const QString &password)
{
    if (!m_locked)
        return;
    TdtmAccess::UnlockResult result;
    try {
        // A thrown error becomes a refusal that shows the error text.
        result = m_access.UnlockSession(password);
    } catch (const std::exception &e) {
        result.message = errorMessage(e);
    }
    if (!result.unlocked) {
        m_screen->showRefusal(result.message, result.mayRetry);
        return;
    }
    // The filter goes first and m_locked is cleared before the parts reappear, so no further input
    // is held back.
    qApp->removeEventFilter(this);
    m_locked = false;
    // Called from the screen's own signal: it goes once that has returned.
    m_screen->hide();
    m_screen->deleteLater();
    m_screen = nullptr;
    // Covers whose windows closed meanwhile are null pointers; deleting null does nothing.
    for (const QPointer<QWidget> &cover : std::as_const(m_covers))
        delete cover.data();
    m_covers.clear();
    m_windowsAtLock.clear();
    restoreWindowParts();
    if (m_focus)
        m_focus->setFocus();
    watcher.start();
    emit lockedChanged(false);
}

void TIdleLock::hideWindowParts()
{
    m_hidden.clear();
    for (QWidget *part : {m_window.menuWidget(), m_window.centralWidget(),
                          static_cast<QWidget *>(m_window.statusBar())}) {
        // Only parts that were visible are hidden and recorded, so restoring never shows a part
        // the window had hidden itself.
        if (part && !part->isHidden()) {
            part->hide();
            m_hidden << part;
        }
    }
}

void TIdleLock::restoreWindowParts()
{
    for (const QPointer<QWidget> &part : std::as_const(m_hidden)) {
        if (part)
            part->show();
    }
    m_hidden.clear();
}

void TIdleLock::coverOtherWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        const Qt::WindowType type = window->windowType();
        // The main window, hidden windows, pop-ups, tool tips and the desktop get no cover.
        if (window == &m_window || !window->isVisible() || type == Qt::Popup
            || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        m_covers << coverOf(window);
    }
}

bool TIdleLock::inWindowOpenedSinceLock(const QWidget *widget) const
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // Null widgets, the main window and the lock screen never count as opened after the lock.
    if (!window || window == &m_window || window == m_screen)
        return false;
    for (const QPointer<QWidget> &known : m_windowsAtLock) {
        if (known == window)
            return false;
    }
    return true;
}

void TIdleLock::placeScreen()
{
    if (!m_screen)
        return;
    // A screen that is a window of its own takes the main window's geometry in screen coordinates;
    // a child takes the window's rect.
    if (m_screen->isWindow())
        m_screen->setGeometry(m_window.geometry());
    else
        m_screen->setGeometry(m_window.rect());
}

bool TIdleLock::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_locked)
        return QObject::eventFilter(watched, event);
    // Resizes and moves of the main window keep the screen over it and still pass on.
    if (watched == &m_window && (event->type() == QEvent::Resize
                                 || event->type() == QEvent::Move)) {
        placeScreen();
    } else if (isDirectedInput(event->type())) {
        // Keys, clicks and the window's shortcuts reach only the lock screen.
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool onScreen = widget && m_screen
                              && (widget == m_screen || m_screen->isAncestorOf(widget));
        // Blocked: directed input to any widget outside the screen, unless its window opened after
        // the lock, and shortcut events aimed at non-widgets. Other objects' events pass.
        if (!onScreen && (widget || event->type() == QEvent::Shortcut)
            && !inWindowOpenedSinceLock(widget))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
