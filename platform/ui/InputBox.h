#pragma once

#include "platform/ui/MessageBox.h"

namespace platform {

class TextField;

// A message box with a white text field over its message line; the field gets the keyboard
// when the box shows.
class InputBox : public MessageBox
{
    Q_OBJECT
public:
    InputBox(QWidget *host, const QString &title, const QString &message, const QString &cancelButtonTitle,
             const QStringList &otherButtonTitles);

    TextField *textField() const { return m_field; }
    void show();

protected:
    int extraHeight(int messageHeight) const override;
    void placeExtra(const QRect &messageRect, int top) override;

private:
    TextField *m_field;
};

} // namespace platform
