#pragma once

// The network activity indicator stand-in: a desktop shows none, so it is a state that tests
// read. Each remote transfer or listing turns it on and off again.
class NetworkActivity
{
public:
    static void setVisible(bool visible);
    static bool isVisible();
};
