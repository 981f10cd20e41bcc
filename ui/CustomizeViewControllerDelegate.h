#pragma once

#include <QString>

class CustomizeViewController;

// The optional delegate of a screen (`custDelegate`): told of the screen's commands, such as a
// login page reporting "logined".
class CustomizeViewControllerDelegate
{
public:
    virtual ~CustomizeViewControllerDelegate() = default;
    virtual void CustomizeViewControllerOnCommand(CustomizeViewController *controller, const QString &command) = 0;
};
