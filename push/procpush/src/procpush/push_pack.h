// Field access on a push record. Fields sit at odd offsets, so they are read
// and written through memcpy, never through a cast of the buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "qnProcPush.h"

namespace procpush {

uint32_t ReadU32(const PushPack& record, int offset);
int32_t ReadI32(const PushPack& record, int offset);
void WriteU32(PushPack& record, int offset, uint32_t value);
std::string_view Bytes(const PushPack& record, int offset, int size);

// The push date: the number formed by the leading digits of its field, as
// atol reads it (leading blanks and one sign allowed), but never read past the
// field's 28 bytes and held to the 32-bit range.
int32_t ParsePushDate(std::string_view field);

enum class PushKind { kNone, kPm, kPushInfo };

// PM is recognised first: a record with both markers is of the PM kind.
PushKind KindOf(const PushPack& record);

// Whether the sender of a record of this kind wants a reply.
bool WantsReply(const PushPack& record, PushKind kind);

// The reply to a record: a copy with bytes 6..9 and 98..129 cleared.
void BuildReply(const PushPack& record, PushPack* reply);

}  // namespace procpush
