// Settings of the client that tests shorten.
#pragma once

namespace appclient {

// How long one iApp_Recv waits for data when none is buffered (500 ms).
int ReceiveSliceMs();
void SetReceiveSliceMs(int ms);

}  // namespace appclient
