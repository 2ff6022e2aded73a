#pragma once

#include <QByteArray>

#include <functional>

class QNetworkReply;
class QObject;

// Reading a reply from a server we do not control: in bounded steps, with the
// interface's events between them, and never more than a limit, so that
// neither a huge reply nor one that never ends holds the interface thread or
// fills the memory. What the body means is worked out elsewhere, off the
// interface thread (callOnWorker).
namespace ReplyReading {

struct Body
{
    // The whole body; when `tooLarge`, the first bytes that were read (at
    // most the limit, none when the reply was refused on its announcement).
    QByteArray bytes;
    bool tooLarge = false;
};

// Reads the body of `reply` as it arrives and calls `done` once, on the
// reply's thread: when the reply has finished (its status and error tell how),
// or as soon as it is known to hold more than `limit` bytes. An answer
// (status 200) whose Content-Length says more than the limit is refused as
// soon as its headers are in; any other reply is read up to the limit, since
// the start of an error page says why, and the bytes are counted as they come,
// since a server may send no length or the wrong one. A reply found too large
// is aborted before `done` is called, and nothing more of it is read.
//
// The reading lives with the reply. `done` is not called once `context` has
// gone; an exception it throws goes to UnhandledExceptions.
void read(QNetworkReply *reply, qint64 limit, QObject *context, std::function<void(const Body &)> done);

} // namespace ReplyReading
