/*
 * Declares a table cell that is also a CustomizeContainer, with every container notify hook
 * overridden so that it reaches a CustomizeCellDelegate. The widget, layout, paint and mouse
 * overrides tie Qt's events to the container's layout and background drawing.
 */
#pragma once

#include "platform/ui/TableViewCell.h"
#include "ui/CustomizeContainer.h"

class CustomizeCellDelegate;

// A table cell that is a toolkit container. Its text fields report their editing to the
// delegate instead of value changes.
class CustomizeCell : public platform::TableViewCell, public CustomizeContainer
{
    Q_OBJECT
public:
    explicit CustomizeCell(QWidget *parent = nullptr);

    // While null, every notification and touch is dropped and notifyResize returns 0, so every
    // item is laid out by the container.
    CustomizeCellDelegate *delegate = nullptr;

    void notifyButton(CustomizeObj *obj) override;
    void notifyValueChange(CustomizeObj *obj) override;
    int notifyResize(CustomizeObj *obj, const QRectF &mainRect) override;
    void notifyTextFieldStart(platform::TextField *field) override;
    void notifyTextFieldEnd(platform::TextField *field) override;
    void notifyTextFieldEdit(platform::TextField *field, const QString &text) override;
    void notifyTextFieldDone(platform::TextField *field) override;

protected:
    // Returns the cell itself as the host for the container's controls.
    QWidget *containerWidget() const override;
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
