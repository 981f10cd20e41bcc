// The file list's keyboard: a desktop user works a folder without the mouse.
#include "browser/fileListBase.h"

#include "catalog/fileInfoCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <limits>

using namespace platform;

namespace {

// Returns true for widgets that take typed text: line edits, rich and plain text edits, and spin
// boxes. takesKeysFrom uses this so that arrows, Backspace, Delete and Space keep their editing
// meaning inside those widgets.
bool editsText(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

// viewDidLoad installs this filter on the whole application, so it sees key presses aimed at any
// widget. Returning true consumes the event. Every other event, and every key the list declines,
// goes on to the base filter unchanged.
bool fileListBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *receiver = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter in the rename field is taken here: a line edit lets Enter go on to its parents,
        // where it would close at once the message the rename may have raised.
        if (receiver && receiver == m_renameField && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The rename is committed through the same path the text field's own return handling
            // uses. The event is then consumed so that the Enter never reaches a parent widget.
            textFieldShouldReturn(m_renameField);
            return true;
        }
        // Both checks must pass. keyCommand returns false for keys it does not map, and those keys
        // reach the base filter and the focused widget as usual.
        if (receiver && takesKeysFrom(receiver, key->key()) && keyCommand(key->key(), key->modifiers()))
            return true;
    }
    return CustomizeViewController::eventFilter(watched, event);
}

bool fileListBase::takesKeysFrom(QWidget *receiver, int key) const
{
    // Only the screen in front of its window, with nothing over it, and never a field's typing
    // or a control that the user reached with Tab and presses with Space or Enter.
    if (!isVisible() || !m_table || receiver->window() != window() || modalViewController())
        return false;
    // Any overlay shown over this screen holds back all list keys, just as a modal controller
    // does.
    if (!Overlay::overlaysOf(const_cast<fileListBase *>(this)).isEmpty())
        return false;
    if (editsText(receiver))
        return false;
    const bool presses = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Only a focused button loses Space, Return and Enter, so that its own press fires. Arrows and
    // the other keys still drive the list while a button has the focus.
    if (presses && qobject_cast<QAbstractButton *>(receiver) && receiver->hasFocus())
        return false;
    return true;
}

bool fileListBase::keyCommand(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Control, Alt and Shift are kept. The keypad flag that Qt sets on keypad arrows and
    // keypad Enter is dropped, so those keys still count as plain.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool plain = mods == Qt::NoModifier;
    const bool control = mods == Qt::ControlModifier;
    // In the grid, Up and Down step a whole row of kGridColumns items. For example, with 4
    // columns, Down moves from item 1 to item 5. In the rows style they step one item.
    const bool grid = listStyle != kRowsStyle;
    if (plain) {
        switch (key) {
        case Qt::Key_Up:
            moveCursor(grid ? -kGridColumns : -1);
            return true;
        case Qt::Key_Down:
            moveCursor(grid ? kGridColumns : 1);
            return true;
        case Qt::Key_Left:
            // In the rows style, Left and Right are declined, so they pass on to the focused
            // widget.
            if (!grid)
                return false;
            moveCursor(-1);
            return true;
        case Qt::Key_Right:
            if (!grid)
                return false;
            moveCursor(1);
            return true;
        case Qt::Key_Home:
            // Home and End ask for a huge step. moveCursor clamps it to the first or the last
            // item.
            moveCursor(std::numeric_limits<int>::min() / 2);
            return true;
        case Qt::Key_End:
            moveCursor(std::numeric_limits<int>::max() / 2);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Space only toggles a selection in edit mode. Outside it the key is passed on. Enter
            // is consumed even when there is no cursor item.
            if (key == Qt::Key_Space && !edit_t)
                return false;
            if (const Item item = cursorItem())
                userTappedItem(item);
            return true;
        case Qt::Key_Backspace:
            goToParent();
            return true;
        case Qt::Key_Delete:
            // Delete, and F2 below, act on the current selection. If nothing is selected, they act
            // on the cursor item, which selectCursorIfNone selects first. If no item can be
            // selected, the command is skipped.
            if (selectCursorIfNone())
                onDelete();
            return true;
        case Qt::Key_F2:
            if (selectCursorIfNone())
                onRename();
            return true;
        case Qt::Key_Escape:
            goBack();
            return true;
        default:
            return false;
        }
    }
    // Alt+Up does the same as Backspace.
    if (mods == Qt::AltModifier && key == Qt::Key_Up) {
        goToParent();
        return true;
    }
    if (!control)
        return false;
    switch (key) {
    case Qt::Key_A:
        // Select-all runs after the switch to edit mode, where the selection marks are shown.
        if (!edit_t)
            toEditMode();
        selectCommand(kSelectAll);
        return true;
    case Qt::Key_C:
        if (selectCursorIfNone())
            onCopy();
        return true;
    case Qt::Key_X:
        if (selectCursorIfNone())
            onCut();
        return true;
    case Qt::Key_V:
        // Ctrl+V is consumed even when the clipboard holds no items.
        if (clipboardHasItems())
            onPaste();
        return true;
    default:
        return false;
    }
}

// Example: groups of 2 and 3 items give the order (0,0), (0,1), (1,0), (1,1), (1,2). A step of +1
// from (0,1) lands on (1,0), which crosses into the next group.
void fileListBase::moveCursor(int step)
{
    // The cursor walks the items in display order, across the groups.
    QList<QPair<int, int>> order;
    for (int section = 0; section < m_shownList.size(); ++section)
        for (int row = 0; row < m_shownList[section].size(); ++row)
            order.append({section, row});
    if (order.isEmpty())
        return;
    qsizetype at = order.indexOf(QPair<int, int>{m_cursorSection, m_cursorRow});
    // When the cursor is on no shown item, the position starts just before the first item for
    // forward steps and just after the last for backward ones. So Down then lands on the first
    // item and Up on the last.
    if (at < 0)
        at = step > 0 ? -1 : order.size();
    // Clamping keeps the cursor at either end instead of wrapping around.
    at = std::clamp<qsizetype>(at + step, 0, order.size() - 1);
    setCursor(order[at].first, order[at].second);
}

void fileListBase::setCursor(int section, int row)
{
    // The position is stored even when no item is there. Only the table's highlight depends on the
    // item existing.
    m_cursorSection = section;
    m_cursorRow = row;
    if (!m_table || !itemAt(section, row))
        return;
    // A grid table row holds kGridColumns items, so the item's row is divided by it. For example,
    // with 4 columns, item 9 sits in table row 2.
    const IndexPath path{section, listStyle == kRowsStyle ? row : row / kGridColumns};
    m_table->scrollToRowAtIndexPath(path, TableView::ScrollNone, false);
    m_table->selectRowAtIndexPath(path, false, TableView::ScrollNone);
}

bool fileListBase::selectCursorIfNone()
{
    // An existing selection is left as it is, and the command acts on it.
    if (!getSelectedFiles().isEmpty())
        return true;
    const Item item = cursorItem();
    // The ".." entry is never selected, so Delete, F2, Ctrl+C and Ctrl+X do nothing on it.
    if (!item || isParentItem(*item))
        return false;
    if (!edit_t)
        toEditMode();
    // If selectAFile refuses the item, a sound is played and false is returned, so the caller
    // skips its command.
    if (!selectAFile(item, 1)) {
        playWavFile();
        return false;
    }
    refreshMarks();
    updateButton();
    return true;
}

void fileListBase::goToParent()
{
    // The first ".." entry among the shown items is opened, leaving edit mode first. When no ".."
    // entry is shown, nothing happens.
    for (const Group &group : std::as_const(m_shownList))
        for (const Item &item : group)
            if (isParentItem(*item)) {
                if (edit_t)
                    toNormalMode();
                openFile(item);
                return;
            }
}

void fileListBase::goBack()
{
    // Escape peels off one layer at a time: an open rename first, then edit mode, then the screen
    // itself.
    if (rename_t) {
        renameCancel();
        return;
    }
    if (edit_t) {
        toNormalMode();
        return;
    }
    NavigationController *stack = navigationController();
    // The screen is popped only when it is the top of its navigation stack and not the stack's
    // only controller.
    if (stack && stack->viewControllers().size() > 1 && stack->viewControllers().last() == this)
        stack->popViewControllerAnimated(true);
}
