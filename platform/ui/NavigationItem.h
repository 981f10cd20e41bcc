#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QObject>
#include <QPointer>

namespace platform {

// What a screen shows in the navigation bar: a title or a title view, and a left and a right
// item. The navigation item owns its items and its title view.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QWidget *titleView() const { return m_titleView; }
    // Takes the view; nullptr removes (and deletes) the current one.
    void setTitleView(QWidget *view);
    // Gives the title view back without deleting it (it goes to newParent, hidden); the bar
    // shows the title again.
    QWidget *takeTitleView(QWidget *newParent);
    BarButtonItem *leftBarButtonItem() const { return m_left; }
    BarButtonItem *rightBarButtonItem() const { return m_right; }
    // Takes the item; the previous one is deleted.
    void setLeftBarButtonItem(BarButtonItem *item);
    void setRightBarButtonItem(BarButtonItem *item);
    // The title of the back button that screens pushed above this one show; "" means the title.
    QString backButtonTitle() const { return m_backButtonTitle; }
    void setBackButtonTitle(const QString &title) { m_backButtonTitle = title; }
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    void replace(QPointer<BarButtonItem> &slot, BarButtonItem *item);

    QString m_title;
    QString m_backButtonTitle;
    QPointer<QWidget> m_titleView;
    QPointer<BarButtonItem> m_left;
    QPointer<BarButtonItem> m_right;
    bool m_hidesBackButton = false;
};

} // namespace platform
