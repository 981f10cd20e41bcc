#pragma once

#include <QObject>
#include <QRect>

namespace platform {

// The on-screen keyboard's notifications. A desktop has no such keyboard, so a text control
// announces "will show" when it starts editing and "will hide" when it ends, as the phone would.
class Keyboard : public QObject
{
    Q_OBJECT
public:
    static Keyboard *instance();
    // The keyboard's height in points for the current idiom.
    static int height();

    void announceShow(QWidget *editor);
    void announceHide(QWidget *editor);
    bool isShown() const { return m_shown; }

signals:
    void keyboardWillShow(QRect frame);
    void keyboardWillHide(QRect frame);

private:
    using QObject::QObject;
    bool m_shown = false;
};

} // namespace platform
