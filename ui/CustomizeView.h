#pragma once

#include "ui/CustomizeContainer.h"

#include <QWidget>

class CustomizeViewDelegate;
enum class CustomizeCommand;

// A toolkit container view. Its layout pass runs whenever its size changes; its items report
// to the delegate, and a nested container without a delegate of its own reports to the
// delegate of the container it sits in.
class CustomizeView : public QWidget, public CustomizeContainer
{
    Q_OBJECT
public:
    explicit CustomizeView(QWidget *parent = nullptr);

    CustomizeViewDelegate *delegate = nullptr;

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // The container this one is an item of, when nested.
    void setOuterContainer(CustomizeContainer *outer) { m_outer = outer; }
    CustomizeContainer *outerContainer() const { return m_outer; }
    // The delegate that hears this view: its own, else the nearest outer view's.
    CustomizeViewDelegate *effectiveDelegate() const;
    // Tells the delegate a command (for views that report through their container).
    void sendCommand(CustomizeCommand command, const QString &obj);

    void notifyButton(CustomizeObj *obj) override;
    void notifyValueChange(CustomizeObj *obj) override;
    int notifyResize(CustomizeObj *obj, const QRectF &mainRect) override;
    void notifyTextFieldDone(platform::TextField *field) override;

protected:
    QWidget *containerWidget() const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CustomizeContainer *m_outer = nullptr;
    QColor m_backgroundColor = Qt::transparent;
};
