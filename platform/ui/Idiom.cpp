/*
 * Any idiom setting other than tablet counts as phone, and the screen size follows that choice.
 */
#include "platform/ui/Idiom.h"

#include "platform/Settings.h"

namespace platform {

int Idiom::current()
{
    return Settings::idiom() == kTablet ? kTablet : kPhone;
}

QSize Idiom::screenSize()
{
    return isTablet() ? kTabletSize : kPhoneSize;
}

} // namespace platform
