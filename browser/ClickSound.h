#pragma once

#include <functional>

// Where a list's refusal click goes. The application plugs in its audio player; without one the
// click is only counted, which is what tests read.
class ClickSound
{
public:
    using Player = std::function<void()>;
    static void setPlayer(Player player);
    static void play();
    static int playedCount();
};
