#pragma once

struct FormPart;

constexpr int kConnBufferSize = 1000000; // receive buffer of every record
constexpr int kConnNameSize = 1000;      // the record's transfer name text
constexpr int kConnAddressSize = 32;
constexpr int kConnLastLogSize = 32;     // keeps the first 31 characters of the last log line
constexpr int kConnParts = 16;           // form parts a record can hold

constexpr int kConnListening = 0; // kind: the listening socket
constexpr int kConnClient = 1;    // kind: an accepted client

// One connection record of NetClass's table. A record whose socket is 0 is free. A snapshot
// (notifications 2 to 7) is a byte copy made with malloc; its `name` still points at the
// record's text, and the receiver frees the copy with free().
struct NetConn
{
    int socket;
    int kind;
    char *buffer;  // kConnBufferSize bytes, owned
    int pending;   // received bytes held at the start of buffer, not yet consumed
    char address[kConnAddressSize];
    int port;
    long sendTotal; // bytes of the current download; 0 none counted, -1 unknown length
    long sent;
    long recvTotal; // bytes of the current upload; 0 none counted, -1 unknown length
    long received;
    char *name;     // kConnNameSize bytes, owned: the current transfer's file name
    char lastLog[kConnLastLogSize];
    FormPart *parts[kConnParts];
    long long lastActive; // steady clock, ms: when a byte last moved (idle clients are closed)
    // Limits of the request being read, which bytes do not extend (steady clock, ms).
    long long requestStart;   // its first byte arrived; 0: no request started
    long long headDeadline;   // its line and headers must be in by then; 0: none
    int rateFloor;            // bytes per second its body must keep up; 0: none
    long long rateWindowStart;
    long rateWindowBytes;     // received since rateWindowStart
    int worker;               // 0: the poll loop holds it; n: worker n serves its request
    long long transfer;       // number of the current transfer (every start takes a new one)
    int dropSends;            // the answer's head is out and its body is not wanted (HEAD)
    int served;               // requests answered on it: an idle one with some is a kept connection
};
