#pragma once

class MsgClass;

// Where server notifications go: the application delegate implements it. onMsg runs on the main
// thread while the server thread waits; it must call msg.freeBuffer() when done.
class ServerMsgSink
{
public:
    virtual ~ServerMsgSink() = default;
    virtual void onMsg(MsgClass &msg) = 0;
};
