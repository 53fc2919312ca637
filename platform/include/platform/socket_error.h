// Socket error numbers as the kit's callers know them: the WinSock numbers
// (10061 for a refused connect, ...). Texts such as "通讯错误:%d" carry them.
#pragma once

namespace platform {

namespace wsa {
inline constexpr int kInterrupted = 10004;          // WSAEINTR
inline constexpr int kBadSocket = 10038;            // WSAENOTSOCK
inline constexpr int kInvalidArgument = 10022;      // WSAEINVAL
inline constexpr int kTooManyOpen = 10024;          // WSAEMFILE
inline constexpr int kWouldBlock = 10035;           // WSAEWOULDBLOCK
inline constexpr int kAddressInUse = 10048;         // WSAEADDRINUSE
inline constexpr int kAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
inline constexpr int kNetworkUnreachable = 10051;   // WSAENETUNREACH
inline constexpr int kConnectionAborted = 10053;    // WSAECONNABORTED
inline constexpr int kConnectionReset = 10054;      // WSAECONNRESET
inline constexpr int kNotConnected = 10057;         // WSAENOTCONN
inline constexpr int kShutdown = 10058;             // WSAESHUTDOWN
inline constexpr int kTimedOut = 10060;             // WSAETIMEDOUT
inline constexpr int kConnectionRefused = 10061;    // WSAECONNREFUSED
inline constexpr int kHostUnreachable = 10065;      // WSAEHOSTUNREACH
inline constexpr int kHostNotFound = 11001;         // WSAHOST_NOT_FOUND
}  // namespace wsa

// Maps a POSIX errno value to its WinSock number; values without a WinSock
// counterpart pass through unchanged.
int WinSockErrorFromErrno(int err);

}  // namespace platform
