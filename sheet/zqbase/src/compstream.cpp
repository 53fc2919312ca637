// The binary component stream: value writer, hardened value reader, the
// reference registry and the component driver.
#include "zqbase/compstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zqbase/exceptions.h"
#include "zqbase/text.h"

namespace zqbase {

namespace {

// Lists and collections nest; deeper input is refused rather than recursed
// into without end.
constexpr int kMaxDepth = 32;

// The bits of an x87 extended real: 64-bit mantissa with an explicit leading
// bit, 15-bit exponent biased by 16383, sign.
double ExtendedToDouble(const unsigned char bytes[10]) {
  // Bytes 0 to 7 hold the mantissa low byte first, so the loop starts at byte 7 and shifts each
  // lower byte in beneath it.
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
  // The low byte of the exponent is byte 8; byte 9 carries its top seven bits below the sign bit.
  const int exponent = ((bytes[9] & 0x7F) << 8) | bytes[8];
  const bool negative = (bytes[9] & 0x80) != 0;
  double value;
  if (exponent == 0 && mantissa == 0) {
    value = 0;
  } else if (exponent == 0x7FFF) {
    // Shifting left by one drops the explicit leading bit: with nothing left the value is
    // infinity, otherwise NaN.
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN();
  } else {
    // The mantissa is taken as an integer whose top bit weighs 2^63, hence the extra 63: 1.0 is
    // mantissa 0x8000000000000000 with exponent 16383, and ldexp(2^63, -63) gives 1. The cast
    // rounds the 64 mantissa bits to the 53 a double keeps, and ldexp turns magnitudes beyond
    // double's range into infinity or zero.
    value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  }
  return negative ? -value : value;
}

void DoubleToExtended(double value, unsigned char bytes[10]) {
  // Zero, and negative zero apart from its sign bit, leave every byte zero, which the reader
  // decodes back to zero.
  std::memset(bytes, 0, 10);
  const bool negative = std::signbit(value);
  uint64_t mantissa = 0;
  int exponent = 0;
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    // Exponent all ones with the two top mantissa bits set is the quiet NaN pattern.
    mantissa = 0xC000000000000000ULL;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    // Only the explicit leading bit set, so ExtendedToDouble sees an empty remainder and returns
    // infinity.
    mantissa = 0x8000000000000000ULL;
  } else if (value != 0) {
    int e = 0;
    // frexp returns value = fraction * 2^e, and subnormal doubles come back normalised too.
    const double fraction = std::frexp(std::fabs(value), &e);  // [0.5, 1)
    // 53 significant bits moved to the top of 64: exact.
    mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53)) << 11;
    // The fraction's top bit weighs 2^-1 but the extended leading bit weighs 2^0, hence e - 1: 1.0
    // gives fraction 0.5 and e = 1, so mantissa 2^63 and exponent 16383.
    exponent = e - 1 + 16383;
  }
  // The same little-endian layout that ExtendedToDouble reads back.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(mantissa >> (8 * i));
  bytes[8] = static_cast<unsigned char>(exponent);
  bytes[9] = static_cast<unsigned char>((exponent >> 8) | (negative ? 0x80 : 0));
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
  std::string out;
  // Encodes one code point as one to four UTF-8 bytes, choosing the length from its range.
  auto put = [&out](uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    // A high surrogate counts as a pair only when a low surrogate follows at once.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // For example D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i
      // consumes the low unit.
      put(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace

// ---- ComponentWriter ----

void ComponentWriter::WriteSignature() { stream_.WriteBytes(kComponentSignature); }

// Length-prefixed with a single byte, which is why 255 is the limit.
void ComponentWriter::WriteShortString(std::string_view bytes) {
  // A longer name cannot be represented; cutting it would change it.
  if (bytes.size() > 255) throw EWriteError(std::string(messages::kWriteError));
  stream_.WriteU8(static_cast<uint8_t>(bytes.size()));
  stream_.WriteBytes(bytes);
}

void ComponentWriter::WriteHeader(std::string_view class_name, std::string_view name) {
  WriteShortString(class_name);
  WriteShortString(name);
}

void ComponentWriter::WritePropName(std::string_view name) { WriteShortString(name); }

// Picks the narrowest tag that holds the value: 100 takes two bytes as kInt8, 200 three as kInt16,
// 70000 five as kInt32.
void ComponentWriter::WriteInteger(int64_t value) {
  if (value >= -128 && value <= 127) {
    WriteType(ValueType::kInt8);
    // Stored as its two's-complement byte; ReadInteger casts it back through int8_t.
    stream_.WriteU8(static_cast<uint8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteType(ValueType::kInt16);
    stream_.WriteI16(static_cast<int16_t>(value));
  } else if (value >= std::numeric_limits<int32_t>::min() &&
             value <= std::numeric_limits<int32_t>::max()) {
    WriteType(ValueType::kInt32);
    stream_.WriteI32(static_cast<int32_t>(value));
  } else {
    WriteType(ValueType::kInt64);
    stream_.WriteI64(value);
  }
}

// Every float goes out as a 10-byte extended real, whatever range it has.
void ComponentWriter::WriteFloat(double value) {
  WriteType(ValueType::kExtended);
  unsigned char bytes[10];
  DoubleToExtended(value, bytes);
  stream_.WriteBuffer(bytes, sizeof bytes);
}

void ComponentWriter::WriteCurrency(int64_t scaled) {
  WriteType(ValueType::kCurrency);
  stream_.WriteI64(scaled);
}

void ComponentWriter::WriteString(std::string_view utf8) {
  // The length limits below apply to the converted code-page bytes, not to the UTF-8 input.
  const std::string bytes = ToCodePage(utf8);
  // Up to 255 bytes use the one-byte length of kString; longer text uses kLString with a four-byte
  // length.
  if (bytes.size() <= 255) {
    WriteType(ValueType::kString);
    WriteShortString(bytes);
    return;
  }
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EWriteError(std::string(messages::kWriteError));
  }
  WriteType(ValueType::kLString);
  stream_.WriteI32(static_cast<int32_t>(bytes.size()));
  stream_.WriteBytes(bytes);
}

void ComponentWriter::WriteIdent(std::string_view ident) {
  WriteType(ValueType::kIdent);
  WriteShortString(ident);
}

void ComponentWriter::WriteBoolean(bool value) {
  WriteType(value ? ValueType::kTrue : ValueType::kFalse);
}

// Each member is a short string, and the list ends with a zero length byte.
void ComponentWriter::WriteSet(const std::vector<std::string>& members) {
  WriteType(ValueType::kSet);
  for (const std::string& member : members) {
    // An empty member would write that zero byte and end the set early on reading, so it is
    // refused.
    if (member.empty()) throw EWriteError(std::string(messages::kWriteError));
    WriteShortString(member);
  }
  stream_.WriteU8(0);
}

void ComponentWriter::WriteBinary(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EWriteError(std::string(messages::kWriteError));
  }
  WriteType(ValueType::kBinary);
  stream_.WriteI32(static_cast<int32_t>(bytes.size()));
  stream_.WriteBytes(bytes);
}

// The stream must allow seeking back: a zero length is written first, the callback writes the
// data, then the real length is patched in.
void ComponentWriter::WriteBinary(const std::function<void(Stream&)>& write) {
  WriteType(ValueType::kBinary);
  const int64_t at = stream_.Position();
  stream_.WriteI32(0);
  write(stream_);
  const int64_t end = stream_.Position();
  // The 4 bytes of the placeholder are not part of the data.
  const int64_t length = end - at - 4;
  if (length > std::numeric_limits<int32_t>::max()) {
    throw EWriteError(std::string(messages::kWriteError));
  }
  stream_.SetPosition(at);
  stream_.WriteI32(static_cast<int32_t>(length));
  // Back to the end so that later writes follow the data instead of overwriting it.
  stream_.SetPosition(end);
}

void ComponentWriter::WriteNil() { WriteType(ValueType::kNil); }
void ComponentWriter::WriteListBegin() { WriteType(ValueType::kList); }
// The reader's EndOfList and ReadListEnd expect a zero byte at this point.
void ComponentWriter::WriteListEnd() { WriteType(ValueType::kNull); }
void ComponentWriter::WriteCollectionBegin() { WriteType(ValueType::kCollection); }
void ComponentWriter::WriteCollectionItemBegin() { WriteType(ValueType::kList); }

// ---- ComponentReader ----

void ComponentReader::Invalid() { throw EReadError(std::string(kInvalidStreamFormat)); }

// Every length read from the stream passes here before any read or allocation, so a negative or
// oversized length throws instead of running past the end.
void ComponentReader::Need(int64_t bytes) const {
  if (bytes < 0 || bytes > stream_.Remaining()) Invalid();
}

uint8_t ComponentReader::ReadByte() {
  Need(1);
  return stream_.ReadU8();
}

std::string ComponentReader::ReadShortString() {
  const uint8_t length = ReadByte();
  Need(length);
  return stream_.ReadBytes(length);
}

void ComponentReader::ReadSignature() {
  Need(4);
  if (stream_.ReadBytes(4) != kComponentSignature) Invalid();
}

// An optional leading byte with high nibble 0xF carries flags in its low nibble; any other first
// byte already belongs to the class name, so the position is rewound.
ComponentHeader ComponentReader::ReadHeader() {
  ComponentHeader header;
  Need(1);
  const int64_t at = stream_.Position();
  const uint8_t first = stream_.ReadU8();
  if ((first & 0xF0) == 0xF0) {
    header.flags = first & 0x0F;
    // A child's position among inherited ones: read and not used.
    if ((header.flags & 2) != 0) ReadInteger();
  } else {
    stream_.SetPosition(at);
  }
  header.class_name = ReadShortString();
  // An empty class name cannot start a valid header and is refused.
  if (header.class_name.empty()) Invalid();
  header.name = ReadShortString();
  return header;
}

// Peeks without consuming; a stream that ends here throws instead of ending the list.
bool ComponentReader::EndOfList() {
  Need(1);
  const int64_t at = stream_.Position();
  const uint8_t next = stream_.ReadU8();
  stream_.SetPosition(at);
  return next == 0;
}

void ComponentReader::ReadListEnd() {
  if (ReadByte() != 0) Invalid();
}

std::string ComponentReader::ReadPropName() {
  std::string name = ReadShortString();
  if (name.empty()) Invalid();
  return name;
}

ValueType ComponentReader::NextValue() {
  Need(1);
  const int64_t at = stream_.Position();
  const uint8_t next = stream_.ReadU8();
  stream_.SetPosition(at);
  // Any type byte above kInt64's value is refused, so callers casting or switching on the result
  // never see one.
  if (next > static_cast<uint8_t>(ValueType::kInt64)) Invalid();
  return static_cast<ValueType>(next);
}

void ComponentReader::ExpectType(ValueType type) {
  if (ReadByte() != static_cast<uint8_t>(type)) Invalid();
}

int64_t ComponentReader::ReadInteger() {
  switch (static_cast<ValueType>(ReadByte())) {
    case ValueType::kInt8:
      Need(1);
      // The cast restores the sign: byte 0xFF reads as -1.
      return static_cast<int8_t>(stream_.ReadU8());
    case ValueType::kInt16:
      Need(2);
      return stream_.ReadI16();
    case ValueType::kInt32:
      Need(4);
      return stream_.ReadI32();
    case ValueType::kInt64:
      Need(8);
      return stream_.ReadI64();
    default:
      Invalid();
  }
}

// Accepts any integer width, provided the value fits: a kInt64 holding 2^31 is refused.
int32_t ComponentReader::ReadInt32() {
  const int64_t value = ReadInteger();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    Invalid();
  }
  return static_cast<int32_t>(value);
}

double ComponentReader::ReadFloat() {
  // NextValue only peeks, so each non-integer branch consumes the type byte itself before its
  // payload.
  switch (NextValue()) {
    case ValueType::kExtended: {
      stream_.ReadU8();
      Need(10);
      unsigned char bytes[10];
      stream_.ReadBuffer(bytes, sizeof bytes);
      return ExtendedToDouble(bytes);
    }
    case ValueType::kSingle: {
      stream_.ReadU8();
      Need(4);
      // The four bytes are reinterpreted as IEEE single bits, not converted as an integer.
      const uint32_t bits = static_cast<uint32_t>(stream_.ReadI32());
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case ValueType::kDate:
      stream_.ReadU8();
      Need(8);
      return stream_.ReadDouble();
    case ValueType::kInt8:
    case ValueType::kInt16:
    case ValueType::kInt32:
    case ValueType::kInt64:
      // No ReadU8 here: ReadInteger consumes its own type byte.
      return static_cast<double>(ReadInteger());
    default:
      Invalid();
  }
}

int64_t ComponentReader::ReadCurrency() {
  ExpectType(ValueType::kCurrency);
  Need(8);
  return stream_.ReadI64();
}

std::string ComponentReader::ReadString() {
  switch (static_cast<ValueType>(ReadByte())) {
    case ValueType::kString:
      return FromCodePage(ReadShortString());
    case ValueType::kLString: {
      Need(4);
      const int32_t length = stream_.ReadI32();
      // A negative length stored in the stream fails in Need.
      Need(length);
      return FromCodePage(stream_.ReadBytes(length));
    }
    case ValueType::kWString: {
      Need(4);
      const int32_t count = stream_.ReadI32();
      if (count < 0) Invalid();
      // Multiplied in 64 bits so no count can overflow, and checked before the vector is
      // allocated, so its size never exceeds the bytes left.
      Need(int64_t{count} * 2);
      std::vector<uint16_t> units(static_cast<size_t>(count));
      for (uint16_t& unit : units) unit = static_cast<uint16_t>(stream_.ReadI16());
      return Utf16ToUtf8(units);
    }
    default:
      Invalid();
  }
}

// The boolean, nil and null type bytes stand for identifiers of their own and come back as those
// words.
std::string ComponentReader::ReadIdent() {
  switch (static_cast<ValueType>(ReadByte())) {
    case ValueType::kIdent:
      return ReadShortString();
    case ValueType::kFalse:
      return "False";
    case ValueType::kTrue:
      return "True";
    case ValueType::kNil:
      return "nil";
    case ValueType::kNull:
      return "Null";
    default:
      Invalid();
  }
}

bool ComponentReader::ReadBoolean() {
  const uint8_t type = ReadByte();
  if (type == static_cast<uint8_t>(ValueType::kTrue)) return true;
  if (type == static_cast<uint8_t>(ValueType::kFalse)) return false;
  Invalid();
}

std::vector<std::string> ComponentReader::ReadSet() {
  ExpectType(ValueType::kSet);
  std::vector<std::string> members;
  // Reads names until the empty one that WriteSet writes as the terminator.
  for (std::string member = ReadShortString(); !member.empty(); member = ReadShortString()) {
    members.push_back(std::move(member));
  }
  return members;
}

// Leaves the stream at the first data byte with the length already checked against the bytes left.
int64_t ComponentReader::ReadBinaryLength() {
  ExpectType(ValueType::kBinary);
  Need(4);
  const int32_t length = stream_.ReadI32();
  Need(length);
  return length;
}

std::string ComponentReader::ReadBinary() { return stream_.ReadBytes(ReadBinaryLength()); }

void ComponentReader::SkipValue() { SkipValue(0); }

void ComponentReader::SkipValue(int depth) {
  // Lists, collections and their values recurse here; depth counts each level, so nesting beyond
  // kMaxDepth throws before the stack can grow without end.
  if (depth > kMaxDepth) Invalid();
  auto skip = [this](int64_t bytes) {
    Need(bytes);
    stream_.Seek(bytes, SeekOrigin::kCurrent);
  };
  switch (NextValue()) {
    case ValueType::kNull:
    case ValueType::kFalse:
    case ValueType::kTrue:
    case ValueType::kNil:
      // These values are the type byte alone.
      stream_.ReadU8();
      return;
    case ValueType::kList:
      stream_.ReadU8();
      while (!EndOfList()) SkipValue(depth + 1);
      ReadListEnd();
      return;
    case ValueType::kInt8:
    case ValueType::kInt16:
    case ValueType::kInt32:
    case ValueType::kInt64:
      ReadInteger();
      return;
    case ValueType::kExtended:
      stream_.ReadU8();
      skip(10);
      return;
    case ValueType::kString:
    case ValueType::kIdent:
      stream_.ReadU8();
      // The byte after the type is the length, 0 to 255.
      skip(ReadByte());
      return;
    case ValueType::kBinary:
    case ValueType::kLString: {
      stream_.ReadU8();
      Need(4);
      // A negative stored length fails in Need instead of seeking backwards.
      skip(stream_.ReadI32());
      return;
    }
    case ValueType::kWString: {
      stream_.ReadU8();
      Need(4);
      const int32_t count = stream_.ReadI32();
      if (count < 0) Invalid();
      skip(int64_t{count} * 2);
      return;
    }
    case ValueType::kSet:
      // ReadSet checks and consumes the type byte itself.
      ReadSet();
      return;
    case ValueType::kCollection:
      stream_.ReadU8();
      // Each item is an optional integer index (8, 16 or 32 bits), a kList marker, name and value
      // pairs up to a zero byte; a further zero byte closes the collection.
      while (!EndOfList()) {
        const ValueType next = NextValue();
        if (next == ValueType::kInt8 || next == ValueType::kInt16 || next == ValueType::kInt32) {
          ReadInteger();
        }
        ExpectType(ValueType::kList);
        while (!EndOfList()) {
          ReadPropName();
          SkipValue(depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      return;
    case ValueType::kSingle:
      stream_.ReadU8();
      skip(4);
      return;
    case ValueType::kCurrency:
    case ValueType::kDate:
      stream_.ReadU8();
      skip(8);
      return;
  }
  // Reached by a type byte that passes NextValue but has no case above.
  Invalid();
}

void ComponentReader::SkipProperty() {
  ReadPropName();
  SkipValue();
}

void ComponentReader::SkipComponent() { SkipComponent(0); }

// Header, properties up to a zero byte, then children up to another zero byte, each child
// recursing one level deeper.
void ComponentReader::SkipComponent(int depth) {
  if (depth > kMaxDepth) Invalid();
  ReadHeader();
  while (!EndOfList()) SkipProperty();
  ReadListEnd();
  while (!EndOfList()) SkipComponent(depth + 1);
  ReadListEnd();
}

// ---- References ----

namespace {

std::vector<Component*>& GlobalComponents() {
  // A function-local static is constructed on first use, so registration works from any point in
  // start-up.
  static std::vector<Component*> components;
  return components;
}

// Names compare case-insensitively and the first registered match wins; an empty name never
// matches.
Component* FindGlobal(std::string_view name) {
  if (name.empty()) return nullptr;
  for (Component* component : GlobalComponents()) {
    if (SameText(component->Name(), name)) return component;
  }
  return nullptr;
}

}  // namespace

void RegisterGlobalComponent(Component* component) {
  auto& list = GlobalComponents();
  // A component already in the list is not added twice.
  if (std::find(list.begin(), list.end(), component) == list.end()) list.push_back(component);
}

// Removes every entry for the component.
void UnregisterGlobalComponent(Component* component) { std::erase(GlobalComponents(), component); }

Component* ResolveComponentReference(const Component* context, std::string_view name) {
  if (name.empty()) return nullptr;
  // Only the first dot splits: "A.B.C" looks for "B.C" inside owner "A".
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view owner_name = name.substr(0, dot);
    const std::string_view own_name = name.substr(dot + 1);
    // Once the owner is found by name, its answer is final, even when that answer is null.
    if (Component* owner = FindGlobal(owner_name)) return owner->FindComponent(own_name);
    // The owner did not register itself; a component that did may still be
    // the one meant.
    for (Component* component : GlobalComponents()) {
      if (component->Owner() != nullptr && SameText(component->Name(), own_name) &&
          SameText(component->Owner()->Name(), owner_name)) {
        return component;
      }
    }
    return nullptr;
  }
  // Plain names try siblings, then the context's own children, then the registry; a sibling with
  // the same name hides a child.
  if (context != nullptr && context->Owner() != nullptr) {
    if (Component* sibling = context->Owner()->FindComponent(name)) return sibling;
  }
  if (context != nullptr) {
    if (Component* child = context->FindComponent(name)) return child;
  }
  return FindGlobal(name);
}

// Writes the shortest name ResolveComponentReference maps back to the target: the bare name when
// its owner is absent, unnamed, the context or the context's owner, otherwise "Owner.Name".
std::string ComponentReference(const Component* context, const Component* target) {
  if (target == nullptr || target->Name().empty()) return {};
  const Component* owner = target->Owner();
  if (owner == nullptr || owner == context || (context != nullptr && owner == context->Owner()) ||
      owner->Name().empty()) {
    return target->Name();
  }
  return owner->Name() + "." + target->Name();
}

// ---- Components ----

namespace {

// Writes the defined properties that have data.
class WritingFiler : public Filer {
 public:
  explicit WritingFiler(ComponentWriter& writer) : writer_(writer) {}
  void DefineBinaryProperty(std::string_view name,
                            const std::function<void(Stream&, int64_t)>& /*read*/,
                            const std::function<void(Stream&)>& write, bool has_data) override {
    // A property with no data writes nothing, neither its name nor a value.
    if (!has_data) return;
    writer_.WritePropName(name);
    writer_.WriteBinary(write);
  }

 private:
  ComponentWriter& writer_;
};

// Reads one property if it is a defined one. Its bytes are handed over as a
// stream of their own, so the property's reader cannot run past them.
class ReadingFiler : public Filer {
 public:
  // name_ refers to the caller's string, which must outlive the filer; ReadComponent keeps both
  // inside one loop pass.
  ReadingFiler(ComponentReader& reader, const std::string& name) : reader_(reader), name_(name) {}
  void DefineBinaryProperty(std::string_view name,
                            const std::function<void(Stream&, int64_t)>& read,
                            const std::function<void(Stream&)>& /*write*/,
                            bool /*has_data*/) override {
    // Names match case-insensitively, and once one definition has claimed the value, later ones
    // are ignored.
    if (found_ || !SameText(name, name_)) return;
    found_ = true;
    // ReadBinary consumes the whole value from the outer stream whatever the callback then reads.
    MemoryStream bytes(reader_.ReadBinary());
    read(bytes, bytes.Size());
  }
  bool Found() const { return found_; }

 private:
  ComponentReader& reader_;
  const std::string& name_;
  bool found_ = false;
};

}  // namespace

void WriteComponent(Stream& stream, Component& component, StreamedComponent& properties) {
  ComponentWriter writer(stream);
  // The writing state is cleared on both paths, including when a write throws.
  component.SetState(ComponentState::kWriting, true);
  try {
    writer.WriteSignature();
    writer.WriteHeader(component.ClassName(), component.Name());
    // Streamed properties come first, defined binary properties after them, all in the same
    // property list.
    properties.WriteProperties(writer);
    WritingFiler filer(writer);
    properties.DefineProperties(filer);
    writer.WriteListEnd();  // end of the properties
    writer.WriteListEnd();  // end of the children: there are none
  } catch (...) {
    component.SetState(ComponentState::kWriting, false);
    throw;
  }
  component.SetState(ComponentState::kWriting, false);
}

void ReadComponent(Stream& stream, Component& component, StreamedComponent& properties) {
  ComponentReader reader(stream);
  component.BeginLoading();
  // On failure both the reading and loading states are cleared before the exception continues.
  component.SetState(ComponentState::kReading, true);
  try {
    reader.ReadSignature();
    reader.ReadHeader();
    while (!reader.EndOfList()) {
      const std::string name = reader.ReadPropName();
      // The class handled the property itself and has consumed its value.
      if (properties.ReadProperty(name, reader)) continue;
      ReadingFiler filer(reader, name);
      // Not a defined property of this class: Tag, design positions, events.
      if (reader.NextValue() == ValueType::kBinary) properties.DefineProperties(filer);
      // A value no filer claimed is skipped, so an unknown property never stops the load.
      if (!filer.Found()) reader.SkipValue();
    }
    reader.ReadListEnd();
    while (!reader.EndOfList()) reader.SkipComponent();
    reader.ReadListEnd();
  } catch (...) {
    component.SetState(ComponentState::kReading, false);
    component.SetState(ComponentState::kLoading, false);
    throw;
  }
  component.SetState(ComponentState::kReading, false);
  component.Loaded();
}

std::string PeekComponentClass(Stream& stream) {
  // The start position is restored on success and on failure, so the caller can then read the
  // component normally.
  const int64_t at = stream.Position();
  ComponentReader reader(stream);
  std::string name;
  try {
    reader.ReadSignature();
    name = reader.ReadHeader().class_name;
  } catch (...) {
    stream.SetPosition(at);
    throw;
  }
  stream.SetPosition(at);
  return name;
}

}  // namespace zqbase
