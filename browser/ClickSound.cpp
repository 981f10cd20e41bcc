/*
 * Keeps one process-wide player function and an atomic count of plays; play always increments the
 * count first, then calls the player only if one is set.
 */
#include "browser/ClickSound.h"

#include <atomic>

namespace {
ClickSound::Player &player()
{
    static ClickSound::Player instance;
    return instance;
}
std::atomic<int> played{0};
} // namespace

void ClickSound::setPlayer(Player p)
{
    player() = std::move(p);
}

void ClickSound::play()
{
    ++played;
    if (player())
        player()();
}

int ClickSound::playedCount()
{
    return played;
}
