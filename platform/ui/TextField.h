#pragma once

#include <QLineEdit>

namespace platform {

// A single-line text field. Editing begins when it takes the focus and ends when it loses it;
// the return key reports returnPressed (the "done" key of the phone's keyboard).
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    enum BorderStyle { BorderNone = 0, BorderLine = 1, BorderBezel = 2, BorderRoundedRect = 3 };
    enum ReturnKeyType { ReturnDefault = 0, ReturnGo = 1, ReturnDone = 9 };

    explicit TextField(QWidget *parent = nullptr);

    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool secure);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    int returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(int type) { m_returnKeyType = type; }
    bool isEditing() const { return m_editing; }

    void becomeFirstResponder();
    void resignFirstResponder();

signals:
    void editingDidBegin();
    void editingDidEnd();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_borderStyle = BorderNone;
    int m_returnKeyType = ReturnDefault;
    bool m_editing = false;
};

} // namespace platform
