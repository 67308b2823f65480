#pragma once

#include "core/ui/userinteraction.h"

#include <QTextStream>

namespace jaillogdb {

// The program's message boxes on a command line: every message goes to the
// stream as one line, questions get their cautious answer (No, Cancel, the
// first button otherwise), nothing is ever typed or chosen. Installed for its
// lifetime.
class StreamInteraction : public UserInteraction
{
public:
    explicit StreamInteraction(QTextStream &stream);
    ~StreamInteraction() override;

    Button message(MessageKind kind, const QString &text, Buttons buttons,
                   const QString &caption = QString()) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &value, bool password) override;
    void timedNotice(const QString &caption, const QString &text, int seconds) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &folder,
                                      const QString &filter, bool save) override;

    // Messages written so far.
    int messageCount() const { return m_messages; }

private:
    void write(const QString &text);

    QTextStream &m_stream;
    int m_messages = 0;
};

} // namespace jaillogdb
