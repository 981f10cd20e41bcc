#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// A layer over a whole window that holds a panel (message box, menu, popover). It follows the
// window's size and keeps touches from the screens below; a tap beside the panel reports
// tappedOutside. The topmost layer of a window also takes the keyboard: Escape and Enter go to
// it, Tab moves the focus among its panel's controls, and no key reaches the screens below.
class Overlay : public QWidget
{
    Q_OBJECT
public:
    // host: any widget of the window to cover. dim: darken the screens below.
    Overlay(QWidget *host, bool dim);

    QWidget *panel() const { return m_panel; }
    // Closes the layer; it deletes itself.
    void close();
    // The visible overlays of a window, topmost last.
    static QList<Overlay *> overlaysOf(QWidget *anyWidgetOfWindow);

signals:
    void tappedOutside();
    void closed();

protected:
    // Places the panel; called on every resize of the window.
    virtual void placePanel() = 0;
    // Escape: as a tap beside the panel.
    virtual void escapePressed() { emit tappedOutside(); }
    // Enter on a control of the layer (or on none): true when the layer acted. A button with the
    // focus is pressed; anything else keeps the key (a form's field).
    virtual bool enterPressed(QWidget *receiver);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showOver();

private:
    bool filterKey(QWidget *receiver, QEvent *event);
    void moveFocus(bool forward);

    QWidget *m_panel;
    bool m_dim;
    bool m_closed = false;
    QPointer<QWidget> m_focusBefore; // given back when the layer closes
};

} // namespace platform
