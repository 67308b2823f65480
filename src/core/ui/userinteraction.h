#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every message box, confirmation, input box, timed notice and file chooser
// of the program goes through this seam, so tests answer them and nothing
// modal blocks a test. The windows install the real one at start-up.
class UserInteraction
{
public:
    enum class MessageKind { Information, Warning, Error, Confirmation };
    enum class Button {
        Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64, All = 128
    };
    using Buttons = int;

    virtual ~UserInteraction() = default;

    // Shows a message with the buttons; answers the button chosen.
    virtual Button message(MessageKind kind, const QString &text, Buttons buttons,
                           const QString &caption = QString()) = 0;
    // Answers the text entered, or nothing when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                             const QString &value = QString(),
                                             bool password = false) = 0;
    // A notice that closes by itself after the given seconds.
    virtual void timedNotice(const QString &caption, const QString &text, int seconds) = 0;
    // Answers the file chosen, or nothing when cancelled.
    virtual std::optional<QString> chooseFile(const QString &caption, const QString &folder,
                                              const QString &filter, bool save) = 0;

    // Shorthands for the common boxes.
    void error(const QString &text) { message(MessageKind::Error, text, int(Button::Ok)); }
    void warning(const QString &text) { message(MessageKind::Warning, text, int(Button::Ok)); }
    void information(const QString &text)
    {
        message(MessageKind::Information, text, int(Button::Ok));
    }
    bool confirm(const QString &text)
    {
        return message(MessageKind::Confirmation, text, int(Button::Yes) | int(Button::No))
               == Button::Yes;
    }
};

// The process-wide seam; a silent one that answers every question with its
// default until the windows (or a test) install another.
UserInteraction &userInteraction();
void setUserInteraction(UserInteraction *interaction);
