/*
 * Decides by Unicode category: only control characters and line or paragraph separators.
 */
#include "platform/Printable.h"

bool isUnprintable(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
