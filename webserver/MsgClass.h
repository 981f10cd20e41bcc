#pragma once

// Notification numbers the server posts to the application.
constexpr int kMsgDownloadStart = 2;
constexpr int kMsgDownloadProgress = 3;
constexpr int kMsgDownloadDone = 4;
constexpr int kMsgUploadStart = 5;
constexpr int kMsgUploadProgress = 6;
constexpr int kMsgUploadDone = 7;
constexpr int kMsgFileDeleted = 12;
constexpr int kMsgListening = 14;
constexpr int kMsgNoNetwork = 15;
constexpr int kMsgStopped = 16;

// The carrier of one server notification. `buffer` is a malloc'd NetConn snapshot (2 to 7), a
// malloc'd text (12), the server thread's own address line (14) or null (15, 16, and the second
// 4). The receiver calls freeBuffer() after acting on it.
class MsgClass
{
public:
    int msg = 0;
    void *buffer = nullptr;

    // Frees `buffer` unless it belongs to the sender (14); leaves it null.
    void freeBuffer();
};
