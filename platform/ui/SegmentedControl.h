#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

namespace platform {

// A row of segments of which one is selected. valueChanged reports the user's taps.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const QStringList &titles = {}, QWidget *parent = nullptr);

    int numberOfSegments() const;
    void insertSegmentWithTitle(const QString &title, int index);
    void removeAllSegments();
    QString titleForSegmentAtIndex(int index) const;
    void setTitle(const QString &title, int index);
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    // A momentary control shows no lasting selection.
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    QWidget *segmentAt(int index) const;

signals:
    void valueChanged(int index);

private:
    void rebuild();

    QStringList m_titles;
    int m_selected = kNoSegment;
    bool m_momentary = false;
    QHBoxLayout *m_layout;
};

} // namespace platform
