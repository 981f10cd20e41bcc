#pragma once

#include "platform/ui/Overlay.h"

namespace platform {

class ViewController;

// A popover (tablets): a screen shown in a small panel beside a rectangle of a view. A tap
// beside it dismisses it and reports didDismiss. It keeps its screen and may be shown again.
class Popover : public Overlay
{
    Q_OBJECT
public:
    Popover(ViewController *content, QWidget *host);

    ViewController *contentViewController() const { return m_content; }
    QSize popoverContentSize() const { return m_size; }
    void setPopoverContentSize(const QSize &size);
    void presentPopoverFromRect(const QRect &rect, QWidget *view);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return isVisible(); }

signals:
    void didDismiss();

protected:
    void placePanel() override;

private:
    ViewController *m_content;
    QSize m_size;
    QRect m_anchor;
};

} // namespace platform
