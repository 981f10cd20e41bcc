#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

// An item of a navigation bar or toolbar: a text, a picture, a system item or any view.
// Flexible and fixed spaces are system items too. The item owns its custom view.
class BarButtonItem : public QObject
{
    Q_OBJECT
public:
    enum SystemItem {
        None = -1,
        Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, FlexibleSpace = 5, FixedSpace = 6,
        Compose = 7, Reply = 8, Action = 9, Organize = 10, Bookmarks = 11, Search = 12,
        Refresh = 13, Stop = 14, Camera = 15, Trash = 16, Play = 17, Pause = 18, Rewind = 19,
        FastForward = 20
    };
    enum Style { Plain = 0, Bordered = 1, DoneStyle = 2 };
    using Action_t = std::function<void(BarButtonItem *)>;

    explicit BarButtonItem(QObject *parent = nullptr);
    ~BarButtonItem() override;

    static BarButtonItem *withTitle(const QString &title, int style, Action_t action, QObject *parent = nullptr);
    static BarButtonItem *withImage(const QImage &image, int style, Action_t action, QObject *parent = nullptr);
    static BarButtonItem *withSystemItem(int item, Action_t action, QObject *parent = nullptr);
    static BarButtonItem *withCustomView(QWidget *view, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    int systemItem() const { return m_systemItem; }
    int style() const { return m_style; }
    void setStyle(int style);
    QWidget *customView() const { return m_customView; }
    void setCustomView(QWidget *view);
    // Width of a fixed space, or of the button when above 0.
    int width() const { return m_width; }
    void setWidth(int width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setAction(Action_t action) { m_action = std::move(action); }
    bool isSpace() const { return m_systemItem == FlexibleSpace || m_systemItem == FixedSpace; }

    // The text a system item shows (localized), or "" for pictured ones.
    static QString systemItemTitle(int item);
    // A drawn glyph for the pictured system items.
    static QImage systemItemImage(int item);

    // Builds the widget that shows this item in a bar; the bar owns it.
    QWidget *makeWidget(QWidget *bar, int barStyle);
    // What a tap on the item does.
    void trigger();
    // The items of a bar's list that still exist, in order.
    static QList<BarButtonItem *> live(const QList<QPointer<BarButtonItem>> &items);

signals:
    void changed();

private:
    QString m_title;
    QImage m_image;
    int m_systemItem = None;
    int m_style = Bordered;
    int m_width = 0;
    bool m_enabled = true;
    QPointer<QWidget> m_customView;
    Action_t m_action;
};

} // namespace platform
