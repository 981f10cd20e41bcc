#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace platform {

class Button;
class ImageView;
class Label;
class TableView;

// A row of a table: a text, a note line under or beside it, a picture on the left and an
// accessory on the right (disclosure indicator, detail button or check mark).
//
// A cell with a reuse identifier that leaves view waits in its table to be dequeued for another
// row. A table that reloads deletes the cells without one that its data source no longer hands
// over, unless the cell is kept outside the table (setKeptOutsideTable), as cells that their
// items hold are.
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    enum Style { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
    enum Accessory { AccessoryNone = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
    enum SelectionStyle { SelectionNone = 0, SelectionBlue = 1, SelectionGray = 2 };
    // Where the cell sits in its group, for the rounded corners of a grouped table.
    enum GroupPosition { Alone, First, Middle, Last };

    explicit TableViewCell(int style = Default, const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    int cellStyle() const { return m_style; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    Label *textLabel() const { return m_textLabel; }
    Label *detailTextLabel() const { return m_detailLabel; }
    ImageView *imageView() const { return m_imageView; }
    int accessoryType() const { return m_accessory; }
    void setAccessoryType(int type);
    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view);
    int selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(int style) { m_selectionStyle = style; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated = false);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    bool isKeptOutsideTable() const { return m_kept; }
    void setKeptOutsideTable(bool kept) { m_kept = kept; }
    TableView *tableView() const;
    void setGroupPosition(GroupPosition position, bool grouped);
    // The detail button when the accessory is one.
    Button *detailButton() const { return m_detailButton; }

signals:
    void tapped(TableViewCell *cell);
    void accessoryTapped(TableViewCell *cell);

protected:
    // Places the built-in labels, picture and accessory; subclasses add their own.
    virtual void layoutSubviews();
    // The part of the cell left of the accessory.
    QRect contentRect() const;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_style;
    QString m_reuseIdentifier;
    Label *m_textLabel;
    Label *m_detailLabel;
    ImageView *m_imageView;
    int m_accessory = AccessoryNone;
    QPointer<QWidget> m_accessoryView;
    Button *m_detailButton = nullptr;
    int m_selectionStyle = SelectionBlue;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_kept = false;
    bool m_grouped = false;
    GroupPosition m_position = Alone;
    QColor m_background = Qt::white;
};

} // namespace platform
