#pragma once

#include "platform/ui/NavigationItem.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

class Label;

// The bar at the top of a navigation stack: a left item (or a back button), a title or title
// view in the middle, and a right item.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    enum BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };
    static constexpr int kHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);

    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    // Shows the item; backTitle, when not empty and the item has no left item, makes a back button.
    void setItem(NavigationItem *item, const QString &backTitle);
    NavigationItem *item() const { return m_item; }
    // The widgets now shown for the left and right items ("" when none).
    QWidget *leftWidget() const { return m_leftWidget; }
    QWidget *rightWidget() const { return m_rightWidget; }
    QString titleText() const;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutItems();
    void release(QPointer<QWidget> &widget);

    int m_barStyle = Default;
    QColor m_tint;
    QPointer<NavigationItem> m_item;
    QString m_backTitle;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_rightWidget;
    QPointer<QWidget> m_titleView;
    Label *m_titleLabel;
    QMetaObject::Connection m_itemConnection;
};

} // namespace platform
