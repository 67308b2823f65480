#include "recordinginteraction.h"

UserInteraction::Button RecordingInteraction::message(MessageKind kind, const QString &text,
                                                      Buttons buttons, const QString &caption)
{
    m_prompts.append({QStringLiteral("message"), kind, caption, text, 0});
    if (!m_buttons.empty()) {
        const Button answer = m_buttons.front();
        m_buttons.pop_front();
        return answer;
    }
    for (int bit = 1; bit <= int(Button::All); bit <<= 1) {
        if (buttons & bit)
            return Button(bit);
    }
    return Button::Ok;
}

std::optional<QString> RecordingInteraction::inputText(const QString &caption,
                                                       const QString &prompt, const QString &,
                                                       bool)
{
    m_prompts.append({QStringLiteral("input"), MessageKind::Information, caption, prompt, 0});
    return takeText();
}

std::optional<QString> RecordingInteraction::takeText()
{
    if (m_texts.empty())
        return std::nullopt;
    const auto [given, text] = m_texts.front();
    m_texts.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

void RecordingInteraction::timedNotice(const QString &caption, const QString &text, int seconds)
{
    m_prompts.append({QStringLiteral("notice"), MessageKind::Information, caption, text, seconds});
}

std::optional<QString> RecordingInteraction::chooseFile(const QString &caption, const QString &,
                                                        const QString &, bool)
{
    m_prompts.append({QStringLiteral("file"), MessageKind::Information, caption, QString(), 0});
    return takeText();
}

QStringList RecordingInteraction::texts() const
{
    QStringList list;
    for (const Prompt &p : m_prompts)
        list << p.text;
    return list;
}
