#pragma once

#include "userinteraction.h"

#include <QList>

#include <deque>

// Records every prompt and answers from a queue (or with the default: the
// first button offered, cancel for input and files). Tests install it.
class RecordingInteraction : public UserInteraction
{
public:
    struct Prompt
    {
        QString kind;      // "message", "input", "notice", "file"
        MessageKind messageKind = MessageKind::Information;
        QString caption;
        QString text;
        int seconds = 0;
    };

    Button message(MessageKind kind, const QString &text, Buttons buttons,
                   const QString &caption = QString()) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &value, bool password) override;
    void timedNotice(const QString &caption, const QString &text, int seconds) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &folder,
                                      const QString &filter, bool save) override;

    void answerButton(Button button) { m_buttons.push_back(button); }
    void answerText(const QString &text) { m_texts.push_back({true, text}); }
    void answerCancel() { m_texts.push_back({false, QString()}); }

    const QList<Prompt> &prompts() const { return m_prompts; }
    QStringList texts() const;
    void clear() { m_prompts.clear(); }

private:
    QList<Prompt> m_prompts;
    std::deque<Button> m_buttons;
    std::optional<QString> takeText();

    std::deque<std::pair<bool, QString>> m_texts;  // false: cancelled
};

// Installs a recording seam for the scope of a test.
class ScopedRecordingInteraction : public RecordingInteraction
{
public:
    ScopedRecordingInteraction() { setUserInteraction(this); }
    ~ScopedRecordingInteraction() override { setUserInteraction(nullptr); }
};
