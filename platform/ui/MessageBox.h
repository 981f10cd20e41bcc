#pragma once

#include "platform/ui/Overlay.h"

#include <QStringList>

namespace platform {

class Button;
class Label;

// A message box over the window: a title, a message and buttons. The cancel button, when
// given, has index 0 and the others follow. A tap on a button reports its index, then the box
// closes itself. Enter presses the button with the focus, else the last button; Escape the
// cancel button.
class MessageBox : public Overlay
{
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 284;

    MessageBox(QWidget *host, const QString &title, const QString &message, const QString &cancelButtonTitle,
               const QStringList &otherButtonTitles);

    QString title() const;
    QString message() const;
    int numberOfButtons() const { return int(m_buttons.size()); }
    QString buttonTitleAtIndex(int index) const;
    Button *buttonAtIndex(int index) const { return m_buttons.value(index); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void show();
    // Closes as if the button at the index was tapped.
    void dismissWithClickedButtonIndex(int index);
    // The button Enter presses: the last one (the box's answer), or the only one.
    int defaultButtonIndex() const { return int(m_buttons.size()) - 1; }

signals:
    void clickedButtonAtIndex(int index);

protected:
    void placePanel() override;
    // Escape is the cancel button, or the only button of a plain message.
    void escapePressed() override;
    bool enterPressed(QWidget *receiver) override;
    // The room a subclass needs between the message and the buttons.
    virtual int extraHeight(int messageHeight) const { Q_UNUSED(messageHeight); return 0; }
    virtual void placeExtra(const QRect &messageRect, int top) { Q_UNUSED(messageRect); Q_UNUSED(top); }
    Label *messageLabel() const { return m_message; }

private:
    Label *m_title;
    Label *m_message;
    QList<Button *> m_buttons;
    int m_cancelIndex = -1;
};

} // namespace platform
