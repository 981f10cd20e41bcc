#pragma once

// The open video player as the delegate reaches it when the application goes to the background
// and comes back.
class PlayerScreen
{
public:
    virtual ~PlayerScreen() = default;
    virtual void pause() = 0;
    virtual void play() = 0;
};
