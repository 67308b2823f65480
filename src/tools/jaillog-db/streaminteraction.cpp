#include "streaminteraction.h"

namespace jaillogdb {

StreamInteraction::StreamInteraction(QTextStream &stream)
    : m_stream(stream)
{
    setUserInteraction(this);
}

StreamInteraction::~StreamInteraction()
{
    setUserInteraction(nullptr);
}

void StreamInteraction::write(const QString &text)
{
    // The boxes' line breaks (often "\r\n") would split one message over lines.
    QString line = text.simplified();
    m_stream << "jaillog-db: " << line << '\n';
    m_stream.flush();
    ++m_messages;
}

UserInteraction::Button StreamInteraction::message(MessageKind, const QString &text,
                                                   Buttons buttons, const QString &)
{
    write(text);
    for (Button cautious : {Button::No, Button::Cancel, Button::Abort}) {
        if (buttons & int(cautious))
            return cautious;
    }
    for (int bit = 1; bit <= int(Button::All); bit <<= 1) {
        if (buttons & bit)
            return Button(bit);
    }
    return Button::Ok;
}

std::optional<QString> StreamInteraction::inputText(const QString &, const QString &prompt,
                                                    const QString &, bool)
{
    write(prompt);
    return std::nullopt;
}

void StreamInteraction::timedNotice(const QString &, const QString &text, int)
{
    write(text);
}

std::optional<QString> StreamInteraction::chooseFile(const QString &, const QString &,
                                                     const QString &, bool)
{
    return std::nullopt;
}

} // namespace jaillogdb
