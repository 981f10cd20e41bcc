#pragma once

class ServerMsgSink;

// The delegate that receives notifications; null (the default) drops them. Set once at launch,
// before the server thread starts; tests set their own.
void setServerMsgSink(ServerMsgSink *sink);
ServerMsgSink *serverMsgSink();

// Posts notification `msg` with `buffer` to the sink's onMsg on the main thread and waits until
// it ran (performOnMainThreadAndWait). Without a sink the buffer is freed as the receiver would.
void postServerMsg(int msg, void *buffer);

// Writes the dotted IPv4 address of the Wi-Fi interface (the last one listed wins), else the
// last IPv4 address beginning "192.", else "" into out (capacity bytes). Returns 1 when found.
int getLocalAddress(char *out, int capacity);
