/*
 * Shows a view controller inside the panel of an undimmed overlay, below an anchor rectangle or
 * above it when there is no room below. A tap outside, or Escape through tappedOutside, dismisses
 * it and emits didDismiss. Dismissing only hides the overlay and brackets the content with
 * appearance callbacks.
 */
#include "platform/ui/Popover.h"

#include "platform/ui/ViewController.h"

namespace platform {

namespace {
constexpr int kBorder = 6;
}

Popover::Popover(ViewController *content, QWidget *host)
    : Overlay(host, false), m_content(content), m_size(content->contentSizeForViewInPopover())
{
    content->setParent(panel());
    content->view();
    hide();
    connect(this, &Overlay::tappedOutside, this, [this] {
        dismissPopoverAnimated(true);
        emit didDismiss();
    });
}

void Popover::setPopoverContentSize(const QSize &size)
{
    m_size = size;
    if (isVisible())
        placePanel();
}

void Popover::presentPopoverFromRect(const QRect &rect, QWidget *view)
{
    // Anchors are kept in window coordinates, the overlay's own, since the overlay covers the
    // window.
    m_anchor = view ? QRect(view->mapTo(window(), rect.topLeft()), rect.size()) : rect;
    showOver();
    m_content->show();
    m_content->beginAppearance(true, false);
    m_content->endAppearance(true, false);
}

void Popover::dismissPopoverAnimated(bool animated)
{
    if (!isVisible())
        return;
    m_content->beginAppearance(false, animated);
    hide();
    m_content->endAppearance(false, animated);
}

void Popover::placePanel()
{
    const QSize s = m_size.boundedTo(size() - QSize(2 * kBorder, 2 * kBorder));
    const QSize outer = s + QSize(2 * kBorder, 2 * kBorder);
    // Example: in a 320 by 480 window, a 300 by 200 size gives a 312 by 212 panel. An anchor
    // centred at x 300 then gives x = clamp(144, 0, 8) = 8.
    int x = std::clamp(m_anchor.center().x() - outer.width() / 2, 0, std::max(0, width() - outer.width()));
    int y = m_anchor.bottom() + 1;
    // When the panel would pass the bottom, it goes above the anchor, but never above the top
    // edge.
    if (y + outer.height() > height())
        y = std::max(0, m_anchor.top() - outer.height());
    panel()->setGeometry(QRect(QPoint(x, y), outer));
    m_content->setGeometry(QRect(QPoint(kBorder, kBorder), s));
}

} // namespace platform
