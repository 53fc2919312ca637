// Settings of the client that tests shorten.
#pragma once

namespace appclient {

// How long one iApp_Recv waits for data when none is buffered (500 ms).
int ReceiveSliceMs();
void SetReceiveSliceMs(int ms);

// How long a send waits for a peer that takes no byte before it gives up
// and breaks the connection (10000 ms).
int SendStallMs();
void SetSendStallMs(int ms);

}  // namespace appclient
