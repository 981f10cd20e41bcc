/*
 * Runs frame, alpha and fold animations on widgets as Qt property animations parented to the
 * widget. Each animation is tagged by an object name for its kind, so stopRunning and finish can
 * find it among the widget's direct children. The target alpha is stored as a widget property. It
 * is drawn through a QGraphicsOpacityEffect that exists only while the widget is less than opaque.
 */
#include "platform/ui/ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

#include <cmath>

namespace platform {

namespace {

const char kFrameAnimation[] = "marlowFrameAnimation";
const char kAlphaAnimation[] = "marlowAlphaAnimation";
const char kTransitionAnimation[] = "marlowTransition";
const char kAlphaProperty[] = "marlowAlpha";
constexpr double kTouchableAlpha = 0.01;
constexpr double kOpaque = 1.0;
constexpr int kMillisecondsPerSecond = 1000;

void stopRunning(QWidget *view, const char *name)
{
    // A stopped animation lingers until deleteLater runs. Clearing its name keeps later lookups by
    // name from finding it again.
    for (QAbstractAnimation *a : view->findChildren<QAbstractAnimation *>(name, Qt::FindDirectChildrenOnly)) {
        a->stop();
        a->setObjectName(QString());
        a->deleteLater();
    }
}

void applyAlpha(QWidget *view, double alpha)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (alpha >= kOpaque) {
        // A fully opaque view needs no effect; dropping it keeps nested effects rare.
        if (effect)
            view->setGraphicsEffect(nullptr);
    } else {
        // The effect is parented to the view and reused, so repeated fades share one effect.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            view->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

} // namespace

int ViewAnimation::milliseconds(double seconds)
{
    // Zero, negative and NaN durations give 0. For example, 0.3 s rounds to 300 ms.
    return seconds > 0 ? int(std::lround(seconds * kMillisecondsPerSecond)) : 0;
}

void ViewAnimation::animateFrame(QWidget *view, const QRect &frame, double seconds)
{
    if (!view)
        return;
    stopRunning(view, kFrameAnimation);
    const int ms = milliseconds(seconds);
    // A zero duration or a hidden view takes the new geometry at once, and no animation object is
    // made.
    if (ms <= 0 || !view->isVisible()) {
        view->setGeometry(frame);
        return;
    }
    auto *anim = new QPropertyAnimation(view, "geometry", view);
    anim->setObjectName(kFrameAnimation);
    anim->setDuration(ms);
    // Starts from the current geometry, which is partway along if a previous frame animation was
    // just stopped.
    anim->setStartValue(view->geometry());
    anim->setEndValue(frame);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

double ViewAnimation::alpha(const QWidget *view)
{
    // With no stored property, the view was never given an alpha here, and it reads as opaque.
    const QVariant v = view ? view->property(kAlphaProperty) : QVariant();
    return v.isValid() ? v.toDouble() : kOpaque;
}

void ViewAnimation::animateAlpha(QWidget *view, double alpha, double seconds)
{
    if (!view)
        return;
    // Clamped first, so the stored value, the touch rule and the effect all see a value in 0..1.
    alpha = std::clamp(alpha, 0.0, kOpaque);
    stopRunning(view, kAlphaAnimation);
    // When fading to opaque with no effect installed, the view is already drawn opaque, so the
    // stored value is ignored and the fade starts at 1.0.
    const double from = alpha < kOpaque || view->graphicsEffect() ? ViewAnimation::alpha(view) : kOpaque;
    // Stored before animating, so alpha() reports the target while the fade runs.
    view->setProperty(kAlphaProperty, alpha);
    // Touches pass through from the start of a fade below 0.01, not only at its end.
    view->setAttribute(Qt::WA_TransparentForMouseEvents, alpha < kTouchableAlpha);
    const int ms = milliseconds(seconds);
    if (ms <= 0 || !view->isVisible()) {
        applyAlpha(view, alpha);
        return;
    }
    // Capping the start just under 1.0 (1.0 becomes 0.999) makes applyAlpha install an effect,
    // which gives the animation an opacity to drive.
    applyAlpha(view, std::min(from, kOpaque - 1e-3));
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    auto *anim = new QPropertyAnimation(effect, "opacity", view);
    anim->setObjectName(kAlphaAnimation);
    anim->setDuration(ms);
    anim->setStartValue(effect->opacity());
    anim->setEndValue(alpha);
    // At the end, applyAlpha removes the effect if the target is 1.0. With the view as the
    // connection's context, the handler goes away with the view.
    QObject::connect(anim, &QPropertyAnimation::finished, view, [view, alpha] { applyAlpha(view, alpha); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewAnimation::transition(QWidget *view, Transition kind, double seconds)
{
    if (!view)
        return;
    stopRunning(view, kTransitionAnimation);
    const int ms = milliseconds(seconds);
    // Unlike frames and alpha, nothing changes for a hidden view or a zero duration, because a
    // fold ends where it started.
    if (ms <= 0 || !view->isVisible())
        return;
    // Flips fold to a 1-pixel-wide column at the centre. Curls fold to a 1-pixel-tall strip at the
    // top (CurlUp) or at the bottom (CurlDown).
    const QRect full = view->geometry();
    QRect folded = full;
    if (kind == FlipFromLeft || kind == FlipFromRight) {
        folded.setLeft(full.center().x());
        folded.setWidth(1);
    } else {
        folded.setHeight(1);
        if (kind == CurlDown)
            folded.moveBottom(full.bottom());
    }
    auto *group = new QSequentialAnimationGroup(view);
    group->setObjectName(kTransitionAnimation);
    // The two halves fold from full and unfold back, each taking half the duration, so 0.5 s gives
    // two 250 ms halves.
    for (auto [from, to] : {std::pair{full, folded}, std::pair{folded, full}}) {
        auto *half = new QPropertyAnimation(view, "geometry", group);
        half->setDuration(ms / 2);
        half->setStartValue(from);
        half->setEndValue(to);
        group->addAnimation(half);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewAnimation::finish(QWidget *view)
{
    if (!view)
        return;
    // Jumping to the total duration writes each animation's end value and stops it. Stopping at
    // the end emits finished, which for alpha applies the final effect, and under
    // DeleteWhenStopped it also deletes the animation.
    for (const char *name : {kFrameAnimation, kAlphaAnimation, kTransitionAnimation})
        for (QAbstractAnimation *a : view->findChildren<QAbstractAnimation *>(name, Qt::FindDirectChildrenOnly))
            a->setCurrentTime(a->totalDuration());
}

} // namespace platform
