#include "startupguard.h"

#include "core/ui/userinteraction.h"

#include <QString>

void RefuseDesignTimeConnection(const std::function<void()> &terminateApplication)
{
    userInteraction().warning(QStringLiteral("You build the Application with the DB connected, "
                                             "please close \r\nand rebuild with DB "
                                             "disconnected !!"));
    terminateApplication();
}
