#pragma once

#include <QPlainTextEdit>

namespace platform {

// A multi-line text view, editable unless told otherwise.
class TextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }
    void resignFirstResponder() { clearFocus(); }
};

} // namespace platform
