#include "webserver/MsgClass.h"

#include <cstdlib>

void MsgClass::freeBuffer()
{
    // The address line of 14 lives on the server thread's stack.
    if (buffer && msg != kMsgListening)
        free(buffer);
    buffer = nullptr;
}
