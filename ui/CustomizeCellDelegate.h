/*
 * Callbacks through which a CustomizeCell reports its items' buttons and value changes, the mouse
 * as touches, and text-field editing. Touches carry a group number and x, y in cell coordinates,
 * and CustomizeCell always passes group 0. A switch or date picker change arrives with a null obj,
 * so only button callbacks identify the item.
 */
#pragma once

#include <QRectF>
#include <QString>

class CustomizeCell;
class CustomizeObj;

namespace platform {
class TextField;
}

// The user's actions on a CustomizeCell's items, and its text fields' editing. Every callback
// has an empty default.
class CustomizeCellDelegate
{
public:
    virtual ~CustomizeCellDelegate() = default;
    virtual void CustomizeCellOnButton(CustomizeCell *cell, CustomizeObj *obj) { (void)cell; (void)obj; }
    virtual void CustomizeCellOnValueChange(CustomizeCell *cell, CustomizeObj *obj) { (void)cell; (void)obj; }
    virtual void CustomizeCellOnTouchesBegan(CustomizeCell *cell, int group, double x, double y)
    {
        (void)cell; (void)group; (void)x; (void)y;
    }
    virtual void CustomizeCellOnTouchesMoved(CustomizeCell *cell, int group, double x, double y)
    {
        (void)cell; (void)group; (void)x; (void)y;
    }
    virtual void CustomizeCellOnTouchesEnded(CustomizeCell *cell, int group, double x, double y)
    {
        (void)cell; (void)group; (void)x; (void)y;
    }
    // Returning 1 tells layoutItems that the delegate has placed this item itself: the container
    // then leaves its superRect and frame alone. Any other value lets the container lay it out as
    // usual.
    virtual int CustomizeCellOnResize(CustomizeCell *cell, CustomizeObj *obj, const QRectF &mainRect)
    {
        (void)cell; (void)obj; (void)mainRect;
        return 0;
    }
    virtual void CustomizeCellTextFieldStartEdit(CustomizeCell *cell, platform::TextField *textField)
    {
        (void)cell; (void)textField;
    }
    virtual void CustomizeCellTextFieldEndEdit(CustomizeCell *cell, platform::TextField *textField)
    {
        (void)cell; (void)textField;
    }
    virtual void CustomizeCellTextFieldOnEdit(CustomizeCell *cell, platform::TextField *textField, const QString &str)
    {
        (void)cell; (void)textField; (void)str;
    }
    // Called when Return is pressed in a text field.
    virtual void CustomizeCellTextFieldKeyboardDone(CustomizeCell *cell) { (void)cell; }
};
