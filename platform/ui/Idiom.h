#pragma once

#include <QSize>

namespace platform {

// Phone and tablet differ by the `idiom` setting; the window takes the device's size in points.
class Idiom
{
public:
    static constexpr int kPhone = 0;
    static constexpr int kTablet = 1;
    static constexpr QSize kPhoneSize{320, 480};
    static constexpr QSize kTabletSize{768, 1024};

    static int current();          // the setting, read each time so tests may switch it
    static bool isTablet() { return current() == kTablet; }
    static QSize screenSize();     // portrait size of the current idiom
};

} // namespace platform
