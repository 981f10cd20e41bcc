/*
 * Holds what a navigation bar shows for one screen and emits changed after every setter except
 * setBackButtonTitle. Bar items are reparented to this object and their changed signals are
 * forwarded. A replaced item is disconnected and deleted later, and so is a replaced title view or
 * the one left when this object is destroyed.
 */
#include "platform/ui/NavigationItem.h"

namespace platform {

NavigationItem::NavigationItem(QObject *parent) : QObject(parent) {}

NavigationItem::~NavigationItem()
{
    if (m_titleView) {
        m_titleView->hide();
        m_titleView->deleteLater();
    }
}

void NavigationItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    // Setting the same view again only re-emits changed and does not delete it.
    if (m_titleView && m_titleView != view) {
        m_titleView->hide();
        m_titleView->deleteLater();
    }
    m_titleView = view;
    emit changed();
}

QWidget *NavigationItem::takeTitleView(QWidget *newParent)
{
    QWidget *view = m_titleView;
    // Clearing the pointer first means neither a later setTitleView nor the destructor deletes the
    // returned view.
    m_titleView = nullptr;
    if (view) {
        view->hide();
        view->setParent(newParent);
        view->hide();
    }
    emit changed();
    return view;
}

void NavigationItem::replace(QPointer<BarButtonItem> &slot, BarButtonItem *item)
{
    // Returning early keeps the current item from being deleted when it is set again.
    if (slot == item)
        return;
    if (slot) {
        // Disconnected before deletion, so its last signals no longer reach this item.
        slot->disconnect(this);
        slot->deleteLater();
    }
    slot = item;
    if (item) {
        item->setParent(this);
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed);
    }
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item)
{
    replace(m_left, item);
}

void NavigationItem::setRightBarButtonItem(BarButtonItem *item)
{
    replace(m_right, item);
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    emit changed();
}

} // namespace platform
