/*
 * Builds the multi-line text view with no frame around it.
 */
#include "platform/ui/TextView.h"

namespace platform {

TextView::TextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
}

} // namespace platform
