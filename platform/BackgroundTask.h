#pragma once

// The background task stand-in: a desktop application keeps running when its window is
// minimised, so beginning a task only counts it, for tests to read.
class BackgroundTask
{
public:
    // Returns the new task's number (from 1).
    static int begin();
    static int begun();
};
