// The binary component stream: one component (with any children) as the
// signature "TPF0", a header (class name, component name), its properties as
// name and typed value, and the end markers. Sheet files and the sheet
// clipboard format are such streams, so the reader treats its input as
// untrusted: every length and count is checked against the bytes that remain
// and nesting is bounded, and whatever it cannot follow raises EReadError
// "Invalid stream format".
//
// Integers are little-endian; names are short strings (a length byte and the
// bytes); texts cross the stream in the stream code page (zqbase/text.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/stream.h"

namespace zqbase {

// The tag before every value.
enum class ValueType : uint8_t {
  kNull = 0x00,  // end of a property, component or value list
  kList = 0x01,  // values up to kNull
  kInt8 = 0x02,
  kInt16 = 0x03,
  kInt32 = 0x04,
  kExtended = 0x05,  // a 10-byte x87 real
  kString = 0x06,    // a short string
  kIdent = 0x07,     // an enumeration member, reference or method name
  kFalse = 0x08,
  kTrue = 0x09,
  kBinary = 0x0A,      // a 32-bit length and the bytes
  kSet = 0x0B,         // member names up to an empty name
  kLString = 0x0C,     // a 32-bit length and the bytes
  kNil = 0x0D,         // no reference
  kCollection = 0x0E,  // items ([order] kList properties kNull) up to kNull
  kSingle = 0x0F,
  kCurrency = 0x10,  // 64-bit, value x 10000
  kDate = 0x11,      // a double
  kWString = 0x12,   // a 32-bit count and UTF-16 code units
  kInt64 = 0x13,
};

inline constexpr std::string_view kComponentSignature = "TPF0";
inline constexpr std::string_view kInvalidStreamFormat = "Invalid stream format";

// Writes values and markers; the caller lays them out in the stream's order.
class ComponentWriter {
 public:
  explicit ComponentWriter(Stream& stream) : stream_(stream) {}
  Stream& Target() { return stream_; }

  void WriteSignature();
  // The class name and the component name (empty for none).
  void WriteHeader(std::string_view class_name, std::string_view name);
  void WritePropName(std::string_view name);
  // The smallest of Int8, Int16, Int32 that holds the value; Int64 beyond.
  void WriteInteger(int64_t value);
  void WriteFloat(double value);  // Extended
  void WriteCurrency(int64_t scaled);
  // UTF-8 in, the code page out: String up to 255 bytes, else LString.
  void WriteString(std::string_view utf8);
  void WriteIdent(std::string_view ident);
  void WriteBoolean(bool value);
  void WriteSet(const std::vector<std::string>& members);
  void WriteBinary(std::string_view bytes);
  // A binary value whose bytes `write` puts straight into the stream.
  void WriteBinary(const std::function<void(Stream&)>& write);
  void WriteNil();
  void WriteListBegin();
  void WriteListEnd();  // also ends properties, children and collections
  void WriteCollectionBegin();
  // An item of a collection: its properties follow, then WriteListEnd.
  void WriteCollectionItemBegin();

 private:
  void WriteType(ValueType type) { stream_.WriteU8(static_cast<uint8_t>(type)); }
  void WriteShortString(std::string_view bytes);
  Stream& stream_;
};

// The header of one component in a stream.
struct ComponentHeader {
  std::string class_name;
  std::string name;
  uint8_t flags = 0;  // the prefix flags: 1 inherited, 2 child position, 4 inline
};

// Reads values and markers. Each read checks the tag it expects.
class ComponentReader {
 public:
  explicit ComponentReader(Stream& stream) : stream_(stream) {}
  Stream& Source() { return stream_; }

  void ReadSignature();
  ComponentHeader ReadHeader();
  // Whether the next byte is the end marker (which stays unread).
  bool EndOfList();
  void ReadListEnd();
  std::string ReadPropName();
  ValueType NextValue();
  // Int8 to Int64.
  int64_t ReadInteger();
  // An integer that must fit in 32 bits.
  int32_t ReadInt32();
  // Extended, Single, Date or an integer.
  double ReadFloat();
  // Currency, value x 10000.
  int64_t ReadCurrency();
  // String, LString or WString, as UTF-8.
  std::string ReadString();
  // An identifier; False, True, Nil and Null read as their names.
  std::string ReadIdent();
  bool ReadBoolean();
  std::vector<std::string> ReadSet();
  std::string ReadBinary();
  // The length of a binary value; its bytes follow in the stream and must
  // all be consumed (or skipped) by the caller.
  int64_t ReadBinaryLength();
  // Passes over one value of any type.
  void SkipValue();
  // Passes over a property: its name and value.
  void SkipProperty();
  // Passes over a whole component: header, properties and children.
  void SkipComponent();

 private:
  [[noreturn]] static void Invalid();
  uint8_t ReadByte();
  void Need(int64_t bytes) const;
  std::string ReadShortString();
  void ExpectType(ValueType type);
  void SkipValue(int depth);
  void SkipComponent(int depth);
  Stream& stream_;
};

// ---- Streaming components ----

class Filer;

// Published properties and defined (binary) properties of a component that
// streams itself. Published ones come first in the stream, in declaration
// order; defined ones follow.
class StreamedComponent {
 public:
  virtual ~StreamedComponent() = default;
  // Writes each stored published property (name and value).
  virtual void WriteProperties(ComponentWriter& writer) = 0;
  // Reads the value of the published property `name`; false when there is
  // no such property (the reader then skips it).
  virtual bool ReadProperty(const std::string& name, ComponentReader& reader) = 0;
  // Declares the properties the published ones cannot express.
  virtual void DefineProperties(Filer& filer) { (void)filer; }
};

// What DefineProperties declares its properties to: the writing filer writes
// those that have data; the reading filer reads the one being read.
class Filer {
 public:
  virtual ~Filer() = default;
  virtual void DefineBinaryProperty(std::string_view name,
                                    const std::function<void(Stream&, int64_t length)>& read,
                                    const std::function<void(Stream&)>& write, bool has_data) = 0;
};

// Component names that references in a stream (an Ident such as "Styler1" or
// "Form1.Styler1") are resolved against: components without an owner that
// registered themselves. A bare name is looked up among the siblings of the
// component being read first.
void RegisterGlobalComponent(Component* component);
void UnregisterGlobalComponent(Component* component);
Component* ResolveComponentReference(const Component* context, std::string_view name);
// The reference a stream stores for `target` seen from `context`: the bare
// name, or "Owner.Name" when the target's owner is named and is neither the
// context nor the context's owner. Empty when the target has no name.
std::string ComponentReference(const Component* context, const Component* target);

// Writes `component` as a stream: the signature, its header, its published
// then defined properties and the end markers (no children).
void WriteComponent(Stream& stream, Component& component, StreamedComponent& properties);

// Reads a component stream into an existing component: the header (whose
// names are not taken over), each property through ReadProperty or a
// defined property (unknown ones, events among them, are skipped), the
// children (skipped), then Loaded. The component is marked loading and
// reading meanwhile; on an error the marks are cleared and the error
// propagates.
void ReadComponent(Stream& stream, Component& component, StreamedComponent& properties);

// The class name of the component a stream holds; the stream is left where it
// was.
std::string PeekComponentClass(Stream& stream);

}  // namespace zqbase
