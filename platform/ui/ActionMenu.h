#pragma once

#include "platform/ui/Overlay.h"

#include <QStringList>

namespace platform {

class Button;
class Label;

// An action menu: a title over a column of entries, one of which may be destructive (red), and
// a cancel button. On a phone it rises from the bottom of the window; on a tablet it sits beside
// the rectangle it was shown from and a tap beside it cancels. A tap reports the entry's index
// (the cancel button's index is the number of entries), then the menu closes itself.
class ActionMenu : public Overlay
{
    Q_OBJECT
public:
    static constexpr int kNoDestructiveEntry = -1;

    ActionMenu(QWidget *host, const QString &title, const QStringList &entries, int destructiveIndex,
               const QString &cancelButtonTitle);

    QString title() const;
    int numberOfEntries() const { return int(m_entries.size()); }
    int cancelButtonIndex() const { return numberOfEntries(); }
    int destructiveButtonIndex() const { return m_destructive; }
    Button *buttonAtIndex(int index) const;
    // Shows over the window (phone) or beside the rectangle of the view (tablet).
    void showInView();
    void showFromRect(const QRect &rect, QWidget *view);
    void dismissWithClickedButtonIndex(int index);

signals:
    void clickedButtonAtIndex(int index);

protected:
    void placePanel() override;

private:
    Label *m_title;
    QList<Button *> m_entries;
    Button *m_cancel = nullptr;
    int m_destructive;
    QRect m_anchor; // in window coordinates; empty: from the bottom
};

} // namespace platform
