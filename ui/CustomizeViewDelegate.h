#pragma once

#include <QRectF>
#include <QString>

class CustomizeObj;
class CustomizeView;

// What a view reports through its container besides taps and values.
enum class CustomizeCommand {
    UpdateTime, // a player's time, the seconds as text in the command's object
};

// The user's actions on a CustomizeView's items. Every callback has an empty default.
class CustomizeViewDelegate
{
public:
    virtual ~CustomizeViewDelegate() = default;
    // A button, picture button or other tappable item was tapped.
    virtual void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) { (void)view; (void)obj; }
    // A switch, date picker or similar changed; obj is always nullptr.
    virtual void CustomizeViewOnValueChange(CustomizeView *view, CustomizeObj *obj) { (void)view; (void)obj; }
    // Touches on the container itself, numbered from 0, at their position in the container.
    virtual void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y)
    {
        (void)view; (void)group; (void)x; (void)y;
    }
    virtual void CustomizeViewOnTouchesMoved(CustomizeView *view, int group, double x, double y)
    {
        (void)view; (void)group; (void)x; (void)y;
    }
    virtual void CustomizeViewOnTouchesEnded(CustomizeView *view, int group, double x, double y)
    {
        (void)view; (void)group; (void)x; (void)y;
    }
    // During a layout pass, for each item: 1 means the delegate placed the item itself.
    virtual int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect)
    {
        (void)view; (void)obj; (void)mainRect;
        return 0;
    }
    // A command from a view that reports through its container (for example a player's time).
    virtual void CustomizeViewOnCommand(CustomizeView *view, CustomizeCommand command, const QString &obj)
    {
        (void)view; (void)command; (void)obj;
    }
};
