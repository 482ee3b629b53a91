#pragma once

class QAbstractSocket;

namespace Lunovex {

// Whether a connection kept for the next request holds nothing: still open, nothing in Qt's buffers,
// and nothing in the system's either, where bytes a server sent unasked, or the end of the stream,
// wait until the socket's next look at its descriptor. Only a connection that holds nothing may
// carry a request: whatever is on it would be read as the answer.
bool ConnectionHoldsNothing(const QAbstractSocket& socket);

} // namespace Lunovex
