/* The routing client library: connections to routing servers, routed
 * messages, queues and file transfer.
 *
 * Every function uses the C calling convention. Functions that can fail take
 * an `int *code` and a `char *text` out-parameter: the text buffer holds 300
 * bytes and receives a GBK (code page 936) text; on success both are left as
 * they were. Null out-pointers are never written.
 *
 * The declarations are grouped by family; each family adds its own block. */
#ifndef VEXALIB_H_
#define VEXALIB_H_

#include <time.h>

#ifdef __cplusplus
#define VEXA_EXTERN_C extern "C"
#else
#define VEXA_EXTERN_C
#endif
#define VEXA_API VEXA_EXTERN_C __attribute__((visibility("default")))

/* Size of every error-text buffer a caller passes. */
#define VEXA_TEXT_SIZE 300

/* ---- Byte order ------------------------------------------------------- */

/* Converts one field of n bytes (1 to 100) in place between host order and
 * wire order (little-endian). Does nothing on a little-endian host or when n
 * is outside 1 to 100. */
VEXA_API void VexaReverse(void *data, int n);

/* ---- Library state and handles ---------------------------------------- */

/* Starts the library once per process; later calls return 1 at once.
 * Returns 0 with a code and text when the cipher library cannot start.
 * The cipher-type-0 key text (12 lowercase letters, default "brudelfompix")
 * is read here from the environment variable VEXALIB_TYPE0_KEY; a value that
 * is not 12 lowercase letters keeps the default. */
VEXA_API int VexaInit(int *code, char *text);

/* Stops background work, closes every connection and releases the key pair.
 * Does nothing when the library is not initialised. */
VEXA_API void VexaExit(void);

/* A new handle without a socket. Works without VexaInit. */
VEXA_API int VexaNewHandle(void);

/* Removes a handle's record. The id is never handed out again and the socket
 * is not closed; the result carries no meaning. */
VEXA_API int VexaDelHandle(int id);

/* The five connection address words of a handle: 1, or 0 when there is no
 * such handle (outputs untouched). */
VEXA_API int VexaGetHandleInfo(int id, int *w1, int *w2, int *w3, int *w4, int *w5);

/* Stores two location words in a handle: 1, or 0 when there is no such handle. */
VEXA_API int VexaSetLocation(int id, int a, int b);

/* Reads the two location words of a handle: 1, or 0 when there is no such handle. */
VEXA_API int VexaGetLocation(int id, int *a, int *b);

/* ---- Text helpers ----------------------------------------------------- */

/* Removes trailing and then leading spaces in place. */
VEXA_API void Vexaalltrim(char *text);

/* Writes local time t as "YYYY-MM-DD hh:mm:ss" into out (20 bytes). */
VEXA_API void Vexatime2str(time_t t, char *out);

/* ---- Addresses -------------------------------------------------------- */

/* The address block of a message: word 0 the handle id, words 1 to 5 the
 * other end's address words, word 6 the priority. */
typedef struct RouteAddress {
  int words[7];
} RouteAddress;

/* The extended block of VexaReadMessageExt: word 7 is the message's FuncNo. */
typedef struct RouteAddressExt {
  int words[8];
} RouteAddressExt;

/* ---- Handshake and certification -------------------------------------- */

/* A certification handler: fills or checks `body`; *length is its length in
 * bytes (at most 8116). Returns non-zero for success. Handlers run while the
 * library holds its global lock: a handler must not call the library. */
typedef int (*VexaCertifyHandler)(void *body, int *length);

/* which 1 sets the certification-data handler (the bytes a client sends when
 * its server asks for certification), 2 the certification-check handler (it
 * judges the server's acceptance). Returns which; other values change nothing.
 * The key exchange itself does not prove who the server is: without a check
 * handler an acceptance is taken as given. */
VEXA_API int VexaSetCertifyHandle(int which, VexaCertifyHandler handler);

/* As certification authority: accepts the certification data read from `to`
 * (type 43 with `body`), or refuses it (type 42 with a code and a text of at
 * most 299 bytes). The connection is handle when above 0, else to->words[0].
 * 1 / 0. */
VEXA_API int VexaCertifyOk(const void *body, int length, int *code, char *text, RouteAddress *to,
                           int handle);
VEXA_API int VexaCertifyFail(int failure_code, const char *failure_text, int *code, char *text,
                             RouteAddress *to, int handle);

/* Copies the library's version text "4.5.0.2" (8 bytes with its NUL). */
VEXA_API void VexaGetVersion(char *out);

/* ---- Connections ------------------------------------------------------ */

/* Connects to a routing server (directly or through the proxy), runs the
 * handshake and returns the handle id, or -1. handle: an existing handle to
 * open into, or -1 for a new one. Starts the library when needed. */
VEXA_API int VexaConnect(const char *host, int port, int *code, char *text, int handle);

/* Sets the proxy for later connects. Only type 3 (SOCKS5, no authentication;
 * user and password are kept but not sent) is accepted: other types give 0
 * with code -111 and leave the setting as it was. */
VEXA_API int VexaSetProxy(int type, const char *proxy_host, int proxy_port, const char *user,
                          const char *password, int *code, char *text);

/* Closes one handle (> 0) or all (-1). When nothing is left open and
 * exit_after is 1, ends the library (VexaExit). */
VEXA_API void VexaClose(int handle, int exit_after);

/* Opens a handle's connection again with the same host, port and address,
 * and announces its functions or slots again in their order. 1 / 0. */
VEXA_API int VexaReConnect(int handle, int *code, char *text);

/* ---- Messages --------------------------------------------------------- */

/* Bodies are at most 8116 bytes. priority: 1 to 5 (-1 in send and trans: the
 * address's word 6). compress: 0 never, 1 when it makes the body smaller,
 * other values as the server's default says. wait_reply: not 0 waits for the
 * server's acknowledgement. Results 1 / 0 unless stated. */
VEXA_API int VexaSendMessage(const void *body, int length, int *code, char *text, RouteAddress *to,
                             int handle, int hook, int wait_reply, int priority, int compress);
VEXA_API int VexaPostMessage(int priority, int dest_no, int func_no, const void *body, int length,
                             int *code, char *text, int handle, int hook, int wait_reply,
                             int compress);
VEXA_API int VexaTransMessage(int dest_no, int func_no, const void *body, int length, int *code,
                              char *text, RouteAddress *from, int handle, int hook, int wait_reply,
                              int priority, int compress);
VEXA_API int VexaPostAllMessage(int priority, int dest_no, int func_no, const void *body,
                                int length, int *code, char *text, int handle, int hook,
                                int compress);
VEXA_API int VexaQueryRequest(int word2, int word3, int value, int *code, char *text, int handle);
/* 1 a row (as received, not decompressed), 0 no more rows, -1 error. */
VEXA_API int VexaQueryResult(void *buffer, int capacity, int *length, int *code, char *text,
                             int handle, int timeout_ms);

/* Reads one data message (timeout_ms -1 waits without limit). A plain body
 * needs a capacity above its length; a message that does not fit is consumed
 * and reported with -104. `from` receives the sender's address, to which a
 * reply can be sent with VexaSendMessage (handle 0, priority -1). */
VEXA_API int VexaReadMessage(void *buffer, int capacity, int *length, int handle,
                             RouteAddress *from, int *code, char *text, int timeout_ms);
VEXA_API int VexaReadMessageExt(void *buffer, int capacity, int *length, int handle,
                                RouteAddressExt *from, int *code, char *text, int timeout_ms);

/* The id of a connection (handle, or -1 for all) that has data or is broken,
 * or -1 on time-out or error. Long-frame, any (framing out) and short-frame
 * connections respectively. */
VEXA_API int VexaCheckMessage(int *code, char *text, int handle, int timeout_ms);
VEXA_API int VexaCheckAllMessage(int *framing, int *code, char *text, int handle, int timeout_ms);
VEXA_API int VexaCheckSlotMessage(int *code, char *text, int handle, int timeout_ms);

/* 1 while the connection is not known to be broken; sends nothing. */
VEXA_API int VexaPing(int handle, int *code, char *text);
/* The address of the last message read on a handle. */
VEXA_API int VexaGetHandle(int handle, RouteAddress *out, int *code, char *text);
/* The hook of the last error reply read on a handle. */
VEXA_API int VexaGetHook(int handle, int *hook, int *code, char *text);
VEXA_API void VexaGetConnectInfo(const RouteAddress *address, int *w2, int *w3, int *w4, int *w5);
VEXA_API int VexaPeerHandle(const RouteAddress *address);

/* ---- Functions and slots ---------------------------------------------- */

/* Announce (or withdraw) a function number or a slot number on one handle or
 * on every handle (-1). A connection offers functions or slots, never both. */
VEXA_API int VexaAddFunction(int number, int *code, char *text, int handle);
VEXA_API int VexaDelFunction(int number, int *code, char *text, int handle);
VEXA_API int VexaAddSlot(int number, int *code, char *text, int handle);
/* Withdraw every function, or announce every remembered function again (each
 * is remembered once more), on one handle or on all (handle 0 or below). */
VEXA_API int VexaBlind(int *code, char *text, int handle);
VEXA_API int VexaLight(int *code, char *text, int handle);

/* ---- Accepting connections and control requests ----------------------- */

/* Listens on a local port (0: any free port) for connections from other
 * library instances. Returns a listen id, or -1 (a socket failure sets no code
 * and text). Starts the library when needed. */
VEXA_API int VexaListen(int port, int *code, char *text);

/* Waits (blocking, without limit) for a connection on a listen id and returns
 * the id of the accepted connection, or -1 (an unknown listen id or a failed
 * accept sets no code and text). Run VexaCheckSSL on the new id next. */
VEXA_API int VexaAccept(int listen_id, int *code, char *text);

/* The server end of the key exchange on an accepted connection: waits for the
 * peer's hello and answers with a connection key for cipher_type (0: bodies
 * go plain; 3: a 24-byte key; other values: a 16-byte key). 1 / 0. */
VEXA_API int VexaCheckSSL(int id, int cipher_type, int *code, char *text);

/* Asks the routing server for the address of a server by DestNo and FuncNo.
 * On success `out` receives {handle, the server's address words, priority},
 * which VexaSendMessage can use. Waits as long as a message reply. 1 / 0. */
VEXA_API int VexaAttachServer(int dest_no, int func_no, int handle, RouteAddress *out, int *code,
                              char *text);

/* Declares the application busy on one connection or on all (-1). No reply
 * is waited for. 1 / 0. */
VEXA_API int VexaSetBusy(int handle, int busy, int count, int *code, char *text);

/* Requests about another connection, named by its address words 2 to 5: set
 * it busy, close it, check it. Each waits for the server's verdict: 1 when it
 * agrees, else 0 with its code and text. */
VEXA_API int VexaSetBusyExt(int handle, int w2, int w3, int w4, int w5, int busy, int count,
                            int *code, char *text);
VEXA_API int VexaCloseConnect(int handle, int w2, int w3, int w4, int w5, int *code, char *text);
VEXA_API int VexaCheckConnect(int handle, int w2, int w3, int w4, int w5, int *code, char *text);

/* ---- Slot links ------------------------------------------------------ */

/* Asks the server at host:port for the slot {word1, word2} and returns the id
 * of the new short-frame link, or -1. Waits for the server's answer without a
 * limit. The link key travels through the server, enciphered with this
 * library's public key: the server can read what the link carries. */
VEXA_API int VexaLinkSlot(const char *host, int port, int word1, int word2, int *code, char *text);

/* As a slot's owner (handle: its server connection): waits up to timeout_ms
 * for a link request, opens the link connection and returns its id, or -1.
 * A request whose link cannot be made is refused (the server tells the
 * client) and the wait goes on for the next one. */
VEXA_API int VexaGetSlotHandle(int handle, int *code, char *text, int timeout_ms);

/* Sends one body of 0 to 8116 bytes on a link (compress as for messages). */
VEXA_API int VexaSlotSendMessage(const void *body, int length, int *code, char *text, int handle,
                                 int compress);

/* Reads one body from a link (timeout_ms -1 waits without limit). A plain
 * body needs a capacity above its length; what does not fit is consumed and
 * reported with -104. Control messages on the link are skipped. */
VEXA_API int VexaSlotReadMessage(void *buffer, int capacity, int *length, int handle, int *code,
                                 char *text, int timeout_ms);

/* ---- Queue service ---------------------------------------------------- */

/* The queue service runs over a slot link {queue_word, -3}. Every request
 * but login needs a logged-in link (-314 otherwise, nothing sent). Replies
 * are awaited without a limit. Names and passwords are at most 79 bytes:
 * longer ones give -315 instead of being cut. With cipher type 0 the link
 * is not enciphered, passwords included. Results 1 / 0 unless stated. */
VEXA_API int VexaQueueConnect(const char *host, int port, int *code, char *text, int reserved,
                              int queue_word);
/* Logs in; -308 when already logged in. The server names a local file: when
 * it is a regular file that starts with the reply's two numbers ("n,m"),
 * location word 1 becomes 1 (shared file store), else 2; location word 2 is
 * the server's batch size. */
VEXA_API int VexaQueueLogin(int handle, const char *user, const char *password, int *code,
                            char *text);
VEXA_API int VexaQueueAddUser(int handle, const char *user, const char *password, int *code,
                              char *text);
VEXA_API int VexaQueueDelUser(int handle, const char *user, int *code, char *text);
VEXA_API int VexaQueueChangePwd(int handle, const char *user, const char *old_password,
                                const char *new_password, int *code, char *text);
/* out_text receives the server's text (at most 79 bytes and a NUL: 80 bytes).
 * Negative words are sent as -1. */
VEXA_API int VexaCreateQueue(int handle, const char *name, char *out_text, int word1, int word2,
                             int *code, char *text);
VEXA_API int VexaDeleteQueue(int handle, const char *name, int *code, char *text);
VEXA_API int VexaCreateTitle(int handle, const char *name, int word, int *code, char *text);
VEXA_API int VexaDeleteTitle(int handle, const char *name, int *code, char *text);
VEXA_API int VexaMapQueue2Title(int handle, const char *first, const char *second, int *code,
                                char *text);
VEXA_API int VexaUnMapQueue2Title(int handle, const char *first, const char *second, int *code,
                                  char *text);
/* priority 0 to 5 (-315 outside); data at most 8008 bytes (-107). */
VEXA_API int VexaSendToQueue(int handle, int word, const char *name, int priority, const void *data,
                             int length, int *code, char *text);
VEXA_API int VexaSendToTitle(int handle, int word, const char *name, int priority, const void *data,
                             int length, int *code, char *text);
/* Bytes copied (at most capacity, never more than the reply holds), or -1. */
VEXA_API int VexaReadQueue(int handle, const char *name, void *buffer, int capacity, int *a, int *b,
                           int *c, int *code, char *text);
VEXA_API int VexaCommit(int handle, int *code, char *text);
VEXA_API int VexaRollback(int handle, int *code, char *text);
/* Sends a query (text at most 8107 bytes); no reply is read. */
VEXA_API int VexaQueueQueryRequest(int handle, int reserved, int value, const char *query,
                                   int *code, char *text);
/* Reads one result: its text length + 1 with the text (and its NUL) in
 * out_text, 0 at the end, -1 on error (-104 when the text and its NUL do not
 * fit capacity). *length receives the length of the reply read. */
VEXA_API int VexaQueueQueryResult(int handle, char *out_text, int capacity, int *length, int *code,
                                  char *text);
VEXA_API int VexaIsLogined(int handle);
/* Marks a handle logged in without asking the server, keeping user and
 * password (24 bytes each) for VexaGetUserPwd. Close and reconnect forget them. */
VEXA_API void VexaSetLogined(int handle, const char *user, const char *password);
/* 1 with user and password (25-byte buffers) when logged in, else 0. */
VEXA_API int VexaGetUserPwd(int handle, char *user, char *password);

/* ---- File transfer over a queue link --------------------------------- */

/* A logged-in link's list of files to attach: emptied, or one name (at most
 * 299 bytes, -315 otherwise) added. */
VEXA_API int VexaFileListInit(int handle, int *code, char *text);
VEXA_API int VexaFileListAdd(int handle, const char *name, int *code, char *text);
/* Sends the listed files and then the message (at most 8008 bytes) to a
 * queue (kind 1) or a title (kind 2). With a shared file store only the
 * names travel; else the contents go in chunks of at most 7900 bytes. */
VEXA_API int VexaFileListSend(int handle, int word, int priority, const void *message,
                              int message_length, int kind, const char *target, int *code,
                              char *text);
/* out_name receives the server's file name (at most 299 bytes and a NUL). */
VEXA_API int VexaGetFileName(int handle, int word1, int word2, char *out_name, int *code,
                             char *text);
/* Fetches a file into local_path (created mode 0666 less the umask, or
 * emptied); with a shared file store the server writes it itself. After a
 * failure the part already written stays on disk. */
VEXA_API int VexaGetFile(int handle, int word1, int word2, const char *local_path, int *code,
                         char *text);

#endif /* VEXALIB_H_ */
