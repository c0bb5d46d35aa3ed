#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The native-messaging host of the browsers' "[Orvanta] 查看Exif信息" menu
// ("orvanta --native-host"). The browser writes one message, a 4-byte length
// in the machine's byte order and that many bytes of JSON,
// {"url": "<the picture's address>"}; the host starts the program with the
// address as its one argument and answers {"ok": true} or
// {"ok": false, "error": "..."} in the same framing, the error naming what
// was wrong with the message.

// The most a message may hold; a longer one is refused unread.
inline constexpr quint32 kMaxHostMessageBytes = 64 * 1024;
// How long the whole message may take to come. The browser writes it at
// once; a writer that stops midway and keeps the pipe open is not waited for
// longer.
inline constexpr int kHostMessageDeadlineMs = 10000;

// The address a message asks for, made canonical (percent-encoded), or empty
// when the message is not such an object or the address is not an absolute
// http or https address with a host; error then tells which.
QString AddressOfHostMessage(const QByteArray& json, QString* error = nullptr);

// Reads one message from the descriptor in, starts program with its address
// (detached, an argument list, none of the host's pipes), writes the answer
// to out. 0 when the program was started. The message must come whole within
// deadlineMs.
int RunNativeHost(int in, QIODevice& out, const QString& program,
                  int deadlineMs = kHostMessageDeadlineMs);
