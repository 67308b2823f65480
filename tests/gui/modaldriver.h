#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Acts on the modal window the code under test is about to open, from inside
// its event loop. The watchdog closes any modal window still open after a few
// seconds, so a test that goes wrong fails instead of hanging.
class ModalDriver
{
public:
    ModalDriver()
    {
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(5000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            while (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "modal window left open: "
                              << modal->windowTitle().toStdString();
                modal->close();
                modal->hide();
            }
        });
        m_watchdog.start();
    }

    template<class Window>
    void whenModal(std::function<void(Window *)> act)
    {
        QTimer::singleShot(0, [act] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window) {
                ADD_FAILURE() << "the expected modal window is not open";
                return;
            }
            act(window);
        });
    }

private:
    QTimer m_watchdog;
};
