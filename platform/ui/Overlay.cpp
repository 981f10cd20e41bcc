/*
 * A widget covering the host's window; it watches that window for resizes and, once showOver runs,
 * filters every key in the application. filterKey acts only for the topmost open overlay of the
 * same window. close removes both filters, returns focus to the widget focused before, emits
 * closed and deletes the overlay later. Mouse presses stop here, and a release outside the panel
 * emits tappedOutside.
 */
#include "platform/ui/Overlay.h"

#include "platform/ui/View.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {
const QColor kDimColor(0, 0, 0, 110);
const QColor kPanelColor(24, 44, 94);
} // namespace

Overlay::Overlay(QWidget *host, bool dim) : QWidget(host->window()), m_panel(new View(this)), m_dim(dim)
{
    static_cast<View *>(m_panel)->setBackgroundColor(kPanelColor);
    setFocusPolicy(Qt::StrongFocus);
    // The window filter lets eventFilter follow the window's resizes with setGeometry and
    // placePanel.
    parentWidget()->installEventFilter(this);
}

void Overlay::showOver()
{
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
    // The keys of the whole application pass here first, so none reaches the screens below.
    qApp->installEventFilter(this);
    QWidget *focused = QApplication::focusWidget();
    // The earlier focus is recorded only when it lay outside this overlay, so close never returns
    // focus to one of its own controls.
    if (!focused || !isAncestorOf(focused)) {
        m_focusBefore = focused;
        setFocus(Qt::OtherFocusReason);
    }
}

void Overlay::close()
{
    // m_closed makes a second close do nothing, so closed is emitted once.
    if (m_closed)
        return;
    m_closed = true;
    parentWidget()->removeEventFilter(this);
    qApp->removeEventFilter(this);
    // Read before hide, which can move the focus away.
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    emit closed();
    deleteLater();
}

QList<Overlay *> Overlay::overlaysOf(QWidget *anyWidgetOfWindow)
{
    QList<Overlay *> out;
    for (Overlay *o : anyWidgetOfWindow->window()->findChildren<Overlay *>(Qt::FindDirectChildrenOnly))
        if (o->isVisible() && !o->m_closed)
            out << o;
    return out;
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (auto *receiver = qobject_cast<QWidget *>(watched))
            return filterKey(receiver, event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool Overlay::filterKey(QWidget *receiver, QEvent *event)
{
    // Only the topmost layer of this window decides; other windows keep their keys.
    if (m_closed || !isVisible() || receiver->window() != window())
        return false;
    const QList<Overlay *> layers = overlaysOf(this);
    // Only the last overlay of the list handles keys; the others let them pass.
    if (layers.isEmpty() || layers.last() != this)
        return false;
    const bool inside = receiver == this || isAncestorOf(receiver);
    auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // No shortcut of the screens below; the key itself comes as a key press next.
        event->accept();
        return true;
    }
    // Releases are swallowed only outside the overlay, so its own controls still get theirs.
    if (event->type() == QEvent::KeyRelease)
        return !inside;
    switch (key->key()) {
    case Qt::Key_Escape:
        escapePressed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A key aimed outside the overlay is passed on as null, so subclasses act without a
        // receiver. A press the subclass does not handle still reaches a control inside, such as a
        // field.
        if (enterPressed(inside ? receiver : nullptr))
            return true;
        return !inside;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab without Shift moves forward; Backtab and Shift+Tab move back.
        moveFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    default:
        return !inside;
    }
}

bool Overlay::enterPressed(QWidget *receiver)
{
    if (auto *button = qobject_cast<QAbstractButton *>(receiver)) {
        button->click();
        return true;
    }
    return false;
}

void Overlay::moveFocus(bool forward)
{
    QList<QWidget *> controls;
    for (QWidget *w : m_panel->findChildren<QWidget *>())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            controls << w;
    if (controls.isEmpty())
        return;
    qsizetype at = controls.indexOf(QApplication::focusWidget());
    // Wraps around: with 3 controls, forward from 2 gives 0 and back from 0 gives (0 + 2) % 3 = 2.
    // With no focused control, the first or last is chosen.
    at = at < 0 ? (forward ? 0 : controls.size() - 1) : (at + (forward ? 1 : controls.size() - 1)) % controls.size();
    controls[at]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void Overlay::paintEvent(QPaintEvent *)
{
    if (!m_dim)
        return;
    QPainter p(this);
    p.fillRect(rect(), kDimColor);
}

void Overlay::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the widgets below.
    event->accept();
}

void Overlay::mouseReleaseEvent(QMouseEvent *event)
{
    // The panel is a child of the overlay, so its geometry and the event position share
    // coordinates.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        emit tappedOutside();
}

} // namespace platform
