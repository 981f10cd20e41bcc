#include "platform/ui/Overlay.h"

#include "platform/ui/View.h"

#include <QEvent>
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
    parentWidget()->installEventFilter(this);
}

void Overlay::showOver()
{
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
}

void Overlay::close()
{
    if (m_closed)
        return;
    m_closed = true;
    parentWidget()->removeEventFilter(this);
    hide();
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
    return QWidget::eventFilter(watched, event);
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
    event->accept();
}

void Overlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        emit tappedOutside();
}

} // namespace platform
