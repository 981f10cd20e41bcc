#include "platform/ui/Keyboard.h"

#include "platform/ui/Idiom.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
constexpr int kPhoneKeyboardHeight = 216;
constexpr int kTabletKeyboardHeight = 264;

QRect keyboardFrame(QWidget *editor)
{
    const QWidget *top = editor ? editor->window() : nullptr;
    const QSize size = top ? top->size() : Idiom::screenSize();
    return QRect(0, size.height() - Keyboard::height(), size.width(), Keyboard::height());
}
} // namespace

Keyboard *Keyboard::instance()
{
    // Parented to the application so it lives as long as the event loop, and made again for
    // a later application.
    static QPointer<Keyboard> keyboard;
    if (!keyboard)
        keyboard = new Keyboard(QCoreApplication::instance());
    return keyboard;
}

int Keyboard::height()
{
    return Idiom::isTablet() ? kTabletKeyboardHeight : kPhoneKeyboardHeight;
}

void Keyboard::announceShow(QWidget *editor)
{
    m_shown = true;
    emit keyboardWillShow(keyboardFrame(editor));
}

void Keyboard::announceHide(QWidget *editor)
{
    m_shown = false;
    emit keyboardWillHide(keyboardFrame(editor));
}

} // namespace platform
