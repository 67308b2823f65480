#pragma once

#include "core/ui/userinteraction.h"
#include "timednotice.h"

#include <memory>

class QWidget;

// The seam shown to the user with Qt's standard dialogs. Installed at start-up.
class WidgetUserInteraction : public UserInteraction
{
public:
    // Without a countdown, timed notices wait the real seconds.
    explicit WidgetUserInteraction(std::unique_ptr<NoticeCountdown> countdown = {});

    Button message(MessageKind kind, const QString &text, Buttons buttons,
                   const QString &caption = QString()) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &value, bool password) override;
    void timedNotice(const QString &caption, const QString &text, int seconds) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &folder,
                                      const QString &filter, bool save) override;

    // Captions left empty become the application's title.
    static QString captionOrTitle(const QString &caption);

private:
    std::unique_ptr<NoticeCountdown> m_countdown;
};
