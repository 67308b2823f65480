#include "widgetuserinteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

using Button = UserInteraction::Button;

constexpr std::array<std::pair<Button, QMessageBox::StandardButton>, 8> ButtonMap{{
    {Button::Ok, QMessageBox::Ok},
    {Button::Cancel, QMessageBox::Cancel},
    {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
    {Button::Abort, QMessageBox::Abort},
    {Button::Retry, QMessageBox::Retry},
    {Button::Ignore, QMessageBox::Ignore},
    {Button::All, QMessageBox::YesToAll},
}};

QMessageBox::Icon iconOf(UserInteraction::MessageKind kind)
{
    switch (kind) {
    case UserInteraction::MessageKind::Information:
        return QMessageBox::Information;
    case UserInteraction::MessageKind::Warning:
        return QMessageBox::Warning;
    case UserInteraction::MessageKind::Error:
        return QMessageBox::Critical;
    case UserInteraction::MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box closed without a button (Escape, the window manager) answers Cancel
// or No when offered, else its first button, as a dialog's cancel key would.
Button closedAnswer(UserInteraction::Buttons buttons)
{
    for (const Button escape : {Button::Cancel, Button::No, Button::Abort, Button::Ignore}) {
        if (buttons & int(escape))
            return escape;
    }
    for (const auto &[button, standard] : ButtonMap) {
        if (buttons & int(button))
            return button;
    }
    return Button::Ok;
}

} // namespace

WidgetUserInteraction::WidgetUserInteraction(std::unique_ptr<NoticeCountdown> countdown)
    : m_countdown(countdown ? std::move(countdown) : std::make_unique<TimerCountdown>())
{}

QString WidgetUserInteraction::captionOrTitle(const QString &caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

UserInteraction::Button WidgetUserInteraction::message(MessageKind kind, const QString &text,
                                                       Buttons buttons, const QString &caption)
{
    if (!(buttons & ((int(Button::All) << 1) - 1)))
        buttons = int(Button::Ok);
    QMessageBox box(iconOf(kind), captionOrTitle(caption), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    bool first = true;
    for (const auto &[button, standard] : ButtonMap) {
        if (!(buttons & int(button)))
            continue;
        QAbstractButton *added = box.addButton(standard);
        if (button == Button::All)
            added->setText(QObject::tr("All"));
        if (first)
            box.setDefaultButton(standard);
        first = false;
    }
    box.exec();
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    for (const auto &[button, standard] : ButtonMap) {
        if (standard == chosen && (buttons & int(button)))
            return button;
    }
    return closedAnswer(buttons);
}

std::optional<QString> WidgetUserInteraction::inputText(const QString &caption,
                                                        const QString &prompt,
                                                        const QString &value, bool password)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(captionOrTitle(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void WidgetUserInteraction::timedNotice(const QString &caption, const QString &text,
                                        int seconds)
{
    TimedNotice::run(captionOrTitle(caption), text, seconds, *m_countdown);
}

std::optional<QString> WidgetUserInteraction::chooseFile(const QString &caption,
                                                         const QString &folder,
                                                         const QString &filter, bool save)
{
    QFileDialog dialog(QApplication::activeWindow(), captionOrTitle(caption), folder, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
