#pragma once

#include <QString>

class CustomizeViewController;

// What a screen tells its delegate.
enum class ScreenCommand {
    Logined, // a sign-in page got its account's tokens
};

// The optional delegate of a screen (`custDelegate`): told of the screen's commands, such as a
// login page reporting "logined".
class CustomizeViewControllerDelegate
{
public:
    virtual ~CustomizeViewControllerDelegate() = default;
    virtual void CustomizeViewControllerOnCommand(CustomizeViewController *controller, ScreenCommand command) = 0;
};
