/*
 * A modal overlay panel with a bold, wrapped title, a wrapped message, and one button for each
 * title, the cancel button first. A click on a button, Escape or Enter reports
 * clickedButtonAtIndex with that button's index and then closes the box. placePanel lays
 * everything out again from the current overlay size, and subclasses claim room below the message
 * through extraHeight and placeExtra.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {
constexpr int kPadding = 12;
constexpr int kTitleHeight = 26; // at least: a longer title takes the lines it needs
constexpr int kButtonHeight = 42;
constexpr int kButtonGap = 8;
constexpr int kTitleFontSize = 17;
constexpr int kMessageFontSize = 15;
const QColor kButtonFill(255, 255, 255, 50);
} // namespace

MessageBox::MessageBox(QWidget *host, const QString &title, const QString &message, const QString &cancelButtonTitle,
                       const QStringList &otherButtonTitles)
    : Overlay(host, true), m_title(new Label(panel())), m_message(new Label(panel()))
{
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPixelSize(kTitleFontSize);
    m_title->setFont(tf);
    m_title->setTextColor(Qt::white);
    m_title->setTextAlignment(Qt::AlignCenter);
    // A long title (a server's error) wraps rather than being cut to one line.
    m_title->setNumberOfLines(0);
    m_title->setText(title);
    QFont mf = m_message->font();
    mf.setPixelSize(kMessageFontSize);
    m_message->setFont(mf);
    m_message->setTextColor(Qt::white);
    m_message->setTextAlignment(Qt::AlignCenter);
    m_message->setNumberOfLines(0);
    m_message->setText(message);

    QStringList titles;
    // Only a null cancel title leaves out the cancel button; when present it is index 0 and its
    // title is bold.
    if (!cancelButtonTitle.isNull()) {
        m_cancelIndex = 0;
        titles << cancelButtonTitle;
    }
    titles << otherButtonTitles;
    for (int i = 0; i < titles.size(); ++i) {
        auto *b = new Button(Button::Custom, panel());
        b->setTitle(titles[i]);
        b->setBackgroundColor(kButtonFill);
        QFont f = b->font();
        f.setBold(i == m_cancelIndex);
        b->setFont(f);
        // The emitted index is the button's place in the list, cancel included, so other titles
        // start at 1 when there is a cancel button.
        connect(b, &QAbstractButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i); });
        m_buttons << b;
    }
}

QString MessageBox::title() const
{
    return m_title->text();
}

QString MessageBox::message() const
{
    return m_message->text();
}

QString MessageBox::buttonTitleAtIndex(int index) const
{
    // An index outside the buttons gives a null string.
    return index >= 0 && index < m_buttons.size() ? m_buttons[index]->title() : QString();
}

void MessageBox::show()
{
    showOver();
}

void MessageBox::dismissWithClickedButtonIndex(int index)
{
    // Report first, while the box is still whole, then go.
    emit clickedButtonAtIndex(index);
    close();
}

void MessageBox::escapePressed()
{
    // Escape picks the cancel button, or else a lone button; with several buttons and no cancel it
    // does nothing.
    if (m_cancelIndex >= 0)
        dismissWithClickedButtonIndex(m_cancelIndex);
    else if (m_buttons.size() == 1)
        dismissWithClickedButtonIndex(0);
}

bool MessageBox::enterPressed(QWidget *receiver)
{
    // If the base overlay handles Enter, the box stays open; with no buttons, false lets the key
    // go on.
    if (Overlay::enterPressed(receiver))
        return true;
    if (m_buttons.isEmpty())
        return false;
    dismissWithClickedButtonIndex(defaultButtonIndex());
    return true;
}

void MessageBox::placePanel()
{
    // The panel shrinks to the window less padding on each side when the window is narrow.
    const int w = std::min(kPanelWidth, width() - 2 * kPadding);
    const int inner = w - 2 * kPadding;
    // Exactly two buttons share one row; any other count stacks one button per row.
    const bool sideBySide = m_buttons.size() == 2;
    const int rows = sideBySide ? 1 : int(m_buttons.size());
    // Measured as the labels draw: a word longer than a line (an address) breaks too.
    const int titleHeight = std::max(kTitleHeight, m_title->text().isEmpty() ? 0 : m_title->heightForWidth(inner));
    // With the least title height and three stacked buttons: 12 + 26 + 8 + 8 + 3 × 50 + 12 = 216.
    const int fixed = kPadding + titleHeight + kButtonGap + kButtonGap + rows * (kButtonHeight + kButtonGap) + kPadding;
    // A message taller than the window keeps the buttons in reach and ends in an ellipsis.
    const int messageHeight = m_message->text().isEmpty()
                                  ? 0
                                  : std::min(m_message->heightForWidth(inner), std::max(0, height() - fixed));
    // In a 480-tall window with that 216, a message wanting 300 gets min(300, 264) = 264, so the
    // panel is 480 tall when there is no extra.
    const int h = fixed + messageHeight + extraHeight(messageHeight);
    // The top is held at 0, so a panel taller than the window starts at its top edge.
    panel()->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, h);
    int y = kPadding;
    m_title->setGeometry(kPadding, y, inner, titleHeight);
    y += titleHeight + kButtonGap;
    const QRect messageRect(kPadding, y, inner, messageHeight);
    m_message->setGeometry(messageRect);
    y += messageHeight;
    placeExtra(messageRect, y);
    // The extra height is asked for again with the same message height, so placement matches the
    // size reserved above.
    y += extraHeight(messageHeight) + kButtonGap;
    if (sideBySide) {
        // An inner width of 256 gives two buttons 124 wide with an 8-point gap between them.
        const int bw = (inner - kButtonGap) / 2;
        m_buttons[0]->setGeometry(kPadding, y, bw, kButtonHeight);
        m_buttons[1]->setGeometry(kPadding + bw + kButtonGap, y, bw, kButtonHeight);
    } else {
        for (Button *b : m_buttons) {
            b->setGeometry(kPadding, y, inner, kButtonHeight);
            y += kButtonHeight + kButtonGap;
        }
    }
}

} // namespace platform
