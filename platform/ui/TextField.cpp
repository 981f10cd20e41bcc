#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"

#include <QFocusEvent>

namespace platform {

TextField::TextField(QWidget *parent) : QLineEdit(parent)
{
    setBorderStyle(BorderNone);
}

void TextField::setSecureTextEntry(bool secure)
{
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setBorderStyle(int style)
{
    m_borderStyle = style;
    setFrame(style != BorderNone);
}

void TextField::becomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder()
{
    if (hasFocus())
        clearFocus();
    else if (m_editing) {
        // The window lost its activation first; end the editing all the same.
        m_editing = false;
        emit editingDidEnd();
        Keyboard::instance()->announceHide(this);
    }
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_editing)
        return;
    m_editing = true;
    emit editingDidBegin();
    Keyboard::instance()->announceShow(this);
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the window's activation keeps the editing, as a phone keeps its keyboard.
    if (!m_editing || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    m_editing = false;
    emit editingDidEnd();
    Keyboard::instance()->announceHide(this);
}

} // namespace platform
