/*
 * Builds an action menu inside an Overlay's panel: a title label, one button per entry and an
 * optional cancel button. Each click reports its index through clickedButtonAtIndex before the
 * menu closes. showInView and showFromRect set the anchor and then call showOver. placePanel lays
 * out the panel either across the bottom of the window or, when there is an anchor, as a narrower
 * panel below or above it.
 */
#include "platform/ui/ActionMenu.h"

#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {
constexpr int kPadding = 10;
constexpr int kButtonHeight = 44;
constexpr int kGap = 8;
constexpr int kTitleLineHeight = 20;
constexpr int kTabletMenuWidth = 300;
const QColor kEntryFill(255, 255, 255, 230);
const QColor kEntryText(20, 20, 20);
const QColor kDestructiveFill(200, 32, 32);
const QColor kCancelFill(40, 40, 40, 220);
} // namespace

ActionMenu::ActionMenu(QWidget *host, const QString &title, const QStringList &entries, int destructiveIndex,
                       const QString &cancelButtonTitle)
    : Overlay(host, true), m_title(new Label(panel())), m_destructive(destructiveIndex)
{
    m_title->setText(title);
    m_title->setTextColor(Qt::white);
    m_title->setTextAlignment(Qt::AlignCenter);
    m_title->setNumberOfLines(0);
    for (int i = 0; i < entries.size(); ++i) {
        auto *b = new Button(Button::Custom, panel());
        b->setTitle(entries[i]);
        const bool destructive = i == destructiveIndex;
        b->setBackgroundColor(destructive ? kDestructiveFill : kEntryFill);
        b->setTitleColor(destructive ? QColor(Qt::white) : kEntryText);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        // i is captured by value, so each button reports its own position in entries.
        connect(b, &QAbstractButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i); });
        m_entries << b;
    }
    if (!cancelButtonTitle.isEmpty()) {
        m_cancel = new Button(Button::Custom, panel());
        m_cancel->setTitle(cancelButtonTitle);
        m_cancel->setBackgroundColor(kCancelFill);
        connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismissWithClickedButtonIndex(cancelButtonIndex()); });
    }
    // A tap outside reports the cancel index even when no cancel button was made.
    connect(this, &Overlay::tappedOutside, this, [this] { dismissWithClickedButtonIndex(cancelButtonIndex()); });
}

QString ActionMenu::title() const
{
    return m_title->text();
}

Button *ActionMenu::buttonAtIndex(int index) const
{
    if (index == cancelButtonIndex())
        return m_cancel;
    // QList::value gives a null pointer for an index out of range.
    return m_entries.value(index);
}

void ActionMenu::showInView()
{
    m_anchor = QRect();
    showOver();
}

void ActionMenu::showFromRect(const QRect &rect, QWidget *view)
{
    // Only tablets anchor. The rectangle is mapped from the view to window coordinates; a null
    // view or a phone leaves the anchor empty, and the menu rises from the bottom.
    m_anchor = Idiom::isTablet() && view ? QRect(view->mapTo(window(), rect.topLeft()), rect.size()) : QRect();
    showOver();
}

void ActionMenu::dismissWithClickedButtonIndex(int index)
{
    // Emits before closing, so receivers run while the menu is still open.
    emit clickedButtonAtIndex(index);
    close();
}

void ActionMenu::placePanel()
{
    const bool beside = !m_anchor.isNull();
    const int w = beside ? std::min(kTabletMenuWidth, width()) : width();
    const int inner = w - 2 * kPadding;
    const int titleHeight = m_title->text().isEmpty()
        ? 0
        : std::max(kTitleLineHeight, m_title->heightForWidth(inner));
    // Beside an anchor the cancel button is not counted, since placePanel hides it there and a tap
    // outside cancels instead.
    const int buttons = int(m_entries.size()) + (m_cancel && !beside ? 1 : 0);
    // For example, three entries plus cancel and no title give 10 + 4 × (44 + 8) + 10 = 228
    // pixels, so the panel's top sits 228 above the window's bottom.
    const int h = kPadding + (titleHeight ? titleHeight + kGap : 0) + buttons * (kButtonHeight + kGap) + kPadding;
    QRect frame(0, height() - h, w, h);
    if (beside) {
        // Below the anchor when there is room, else above it; kept inside the window.
        int x = std::clamp(m_anchor.center().x() - w / 2, 0, std::max(0, width() - w));
        int y = m_anchor.bottom() + 1;
        if (y + h > height())
            y = std::max(0, m_anchor.top() - h);
        frame = QRect(x, y, w, h);
    }
    panel()->setGeometry(frame);
    int y = kPadding;
    // The title keeps its place even when empty, with height 0 and no gap after it.
    m_title->setGeometry(kPadding, y, inner, titleHeight);
    if (titleHeight)
        y += titleHeight + kGap;
    for (Button *b : m_entries) {
        b->setGeometry(kPadding, y, inner, kButtonHeight);
        y += kButtonHeight + kGap;
    }
    if (m_cancel) {
        m_cancel->setVisible(!beside);
        m_cancel->setGeometry(kPadding, y, inner, kButtonHeight);
    }
}

} // namespace platform
