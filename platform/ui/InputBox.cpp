/*
 * Adds a text field to a message box. The base layout asks extraHeight for room after the message
 * and placeExtra for where to put the field, which lies over the message's top line with a fixed
 * height.
 */
#include "platform/ui/InputBox.h"

#include "platform/ui/TextField.h"

namespace platform {

namespace {
constexpr int kFieldHeight = 28;
}

InputBox::InputBox(QWidget *host, const QString &title, const QString &message, const QString &cancelButtonTitle,
                   const QStringList &otherButtonTitles)
    : MessageBox(host, title, message, cancelButtonTitle, otherButtonTitles), m_field(new TextField(panel()))
{
    m_field->setBorderStyle(TextField::BorderLine);
    m_field->setStyleSheet(QStringLiteral("background: white; color: black;"));
}

void InputBox::show()
{
    MessageBox::show();
    // The field takes the keyboard only after the box is on screen.
    m_field->becomeFirstResponder();
}

int InputBox::extraHeight(int messageHeight) const
{
    // The field covers the message line; it needs room only when the message is shorter.
    return std::max(0, kFieldHeight - messageHeight);
}

// A message 18 tall needs 10 more; an empty message needs the full 28.
void InputBox::placeExtra(const QRect &messageRect, int top)
{
    Q_UNUSED(top);
    m_field->setGeometry(messageRect.left(), messageRect.top(), messageRect.width(), kFieldHeight);
    // Raised so the field draws over the message label beneath it.
    m_field->raise();
}

} // namespace platform
