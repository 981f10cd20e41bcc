#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

// A bottom toolbar: items side by side, separated by fixed spaces (their width) and flexible
// spaces (sharing what is left). The toolbar does not own the items.
class Toolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit Toolbar(QWidget *parent = nullptr);

    QList<BarButtonItem *> items() const;
    void setItems(const QList<BarButtonItem *> &items, bool animated = false);
    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style);
    // The widget showing the item, or nullptr for spaces and unknown items.
    QWidget *widgetForItem(const BarButtonItem *item) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutItems();
    void fitItems();

    int m_barStyle = 0;
    QList<QPointer<BarButtonItem>> m_items;
    QList<QPointer<QWidget>> m_widgets; // one per item, nullptr for spaces
};

} // namespace platform
