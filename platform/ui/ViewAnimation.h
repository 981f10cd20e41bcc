#pragma once

#include <QRect>

class QWidget;

namespace platform {

// The phone's view animations: frames and alpha move over a duration in seconds; a duration of
// 0 or less applies the change at once. A new animation of the same property replaces the
// running one, which stops where it is.
class ViewAnimation
{
public:
    enum Transition { FlipFromLeft, FlipFromRight, CurlUp, CurlDown };

    static void animateFrame(QWidget *view, const QRect &frame, double seconds);
    // Alpha 0..1; a view under 0.01 lets touches through, as on the phone.
    static void animateAlpha(QWidget *view, double alpha, double seconds);
    static double alpha(const QWidget *view);
    // Flips and curls are shown as a short fold of the view's width or height and back.
    static void transition(QWidget *view, Transition kind, double seconds);
    // Milliseconds for a duration in seconds.
    static int milliseconds(double seconds);
    // Ends every running animation of the view at its end value.
    static void finish(QWidget *view);
};

} // namespace platform
