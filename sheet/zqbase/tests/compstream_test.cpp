/*
 * Tests the component stream format. The writer emits a "TPF0" signature, a class-and-name header,
 * then property-name and value pairs, each value led by a one-byte type tag, with zero bytes
 * closing lists. The Bytes helper builds the expected bytes by hand so the writer's layout can be
 * checked against it, and the reader is checked on that same data. Probe is a component that
 * writes and reads one property of each kind plus a binary defined property, and counts its Loaded
 * calls. The tests cover layout, extended-real conversion, alternate encodings, round trips,
 * skipping, damaged input and references.
 */
#include "zqbase/compstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "testing/gbk.h"
#include "zqbase/exceptions.h"
#include "zqbase/text.h"

namespace zqbase {
namespace {

using testing_support::Gbk;
using testing_support::Hex;

// Assembles expected bytes by hand, independent of the writer.
class Bytes {
 public:
  Bytes& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  // Appends only the low byte of v, so u8(0x80) adds a single 0x80 byte.
  Bytes& u8(int v) {
    out_ += static_cast<char>(v);
    return *this;
  }
  // Writes v little-endian in n bytes through its unsigned two's-complement form, so le(-32769, 4)
  // gives FF 7F FF FF; bytes past the eighth are zero, so le(0, 10) gives ten zero bytes.
  Bytes& le(int64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      out_ += static_cast<char>(i < 8 ? (static_cast<uint64_t>(v) >> (8 * i)) & 0xFF : 0);
    }
    return *this;
  }
  // Short-string form: one length byte, then the bytes, so s must stay under 256 bytes.
  Bytes& ss(std::string_view s) { return u8(static_cast<int>(s.size())).raw(s); }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// A component with one property of each kind it reads, and a binary one.
class Probe : public Component, public StreamedComponent {
 public:
  using Component::Component;
  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"TProbe", &Component::StaticClass(), nullptr};
    return info;
  }
  const ClassInfo& ClassType() const override { return StaticClass(); }

  // Written with WriteInteger but read with ReadInt32, so a stored value beyond 32 bits raises
  // EReadError on reading.
  int32_t count = 0;
  std::string caption;
  std::string kind = "pkNone";
  bool flag = false;
  std::vector<std::string> options;
  std::string data;
  Component* link = nullptr;
  // Counts Loaded calls; a single read is expected to leave it at 1.
  int loaded = 0;

  // Writes Count, Kind, Flag and Options always, Caption only when non-empty, and Link only when
  // set, as the reference name ComponentReference gives relative to this component.
  void WriteProperties(ComponentWriter& w) override {
    w.WritePropName("Count");
    w.WriteInteger(count);
    if (!caption.empty()) {
      w.WritePropName("Caption");
      w.WriteString(caption);
    }
    w.WritePropName("Kind");
    w.WriteIdent(kind);
    w.WritePropName("Flag");
    w.WriteBoolean(flag);
    w.WritePropName("Options");
    w.WriteSet(options);
    if (link != nullptr) {
      w.WritePropName("Link");
      w.WriteIdent(ComponentReference(this, link));
    }
  }
  // Returning false for an unknown name hands the value back to the reader, which skips it, as the
  // unknown-property test expects.
  bool ReadProperty(const std::string& name, ComponentReader& r) override {
    if (name == "Count") {
      count = r.ReadInt32();
    } else if (name == "Caption") {
      caption = r.ReadString();
    } else if (name == "Kind") {
      kind = r.ReadIdent();
    } else if (name == "Flag") {
      flag = r.ReadBoolean();
    } else if (name == "Options") {
      options = r.ReadSet();
    } else if (name == "Link") {
      link = ResolveComponentReference(this, r.ReadIdent());
    } else {
      return false;
    }
    return true;
  }
  // Registers "Data" as a binary property: the read lambda receives the stream and the byte count,
  // and the write lambda writes the bytes; !data.empty() is passed as the last argument.
  void DefineProperties(Filer& filer) override {
    filer.DefineBinaryProperty(
        "Data", [this](Stream& s, int64_t n) { data = s.ReadBytes(n); },
        [this](Stream& s) { s.WriteBytes(data); }, !data.empty());
  }
  // Calls the base first so the component's own loading work runs before the count goes up.
  void Loaded() override {
    Component::Loaded();
    ++loaded;
  }
};

// Integer width follows the value: -128 fits the one-byte tag 0x02, 128 needs two bytes (0x03),
// -32769 needs four (0x04), and 2^32 needs eight (0x13).
TEST(ComponentStream, WriterLaysOutEveryValueTypeAsAssembledByHand) {
  MemoryStream s;
  ComponentWriter w(s);
  w.WriteSignature();
  w.WriteHeader("TProbe", "Probe1");
  // At 300 bytes the text is too long for a one-byte length, so it takes the long-string tag 0x0C
  // with a four-byte length.
  const std::string long_text(300, 'x');
  w.WritePropName("I8");
  w.WriteInteger(-128);
  w.WritePropName("I16");
  w.WriteInteger(128);
  w.WritePropName("I32");
  w.WriteInteger(-32769);
  w.WritePropName("I64");
  w.WriteInteger(int64_t{1} << 32);
  w.WritePropName("F");
  w.WriteFloat(1.5);
  w.WritePropName("S");
  w.WriteString("行高");
  w.WritePropName("L");
  w.WriteString(long_text);
  w.WritePropName("E");
  w.WriteIdent("pmCustom");
  w.WritePropName("B0");
  w.WriteBoolean(false);
  w.WritePropName("B1");
  w.WriteBoolean(true);
  w.WritePropName("Set");
  w.WriteSet({"sCols", "sRows"});
  w.WritePropName("Bin");
  // The explicit length keeps the embedded zero byte, which a plain C string would cut off.
  w.WriteBinary(std::string("\x01\x00\xFF", 3));
  w.WritePropName("Ref");
  w.WriteNil();
  w.WritePropName("Cur");
  w.WriteCurrency(12345);
  w.WritePropName("Items");
  w.WriteCollectionBegin();
  w.WriteCollectionItemBegin();
  w.WritePropName("Width");
  w.WriteInteger(60);
  w.WriteListEnd();
  w.WriteCollectionItemBegin();
  w.WriteListEnd();
  w.WriteListEnd();
  // The five list ends close, in order, the first item, the empty second item, the collection,
  // Probe1's properties and Probe1's child list.
  w.WriteListEnd();
  w.WriteListEnd();

  Bytes b;
  b.raw("TPF0").ss("TProbe").ss("Probe1");
  b.ss("I8").u8(0x02).u8(0x80);
  b.ss("I16").u8(0x03).le(128, 2);
  b.ss("I32").u8(0x04).le(-32769, 4);
  b.ss("I64").u8(0x13).le(int64_t{1} << 32, 8);
  // 1.5 = 1.1b x 2^0: mantissa 0xC000..., exponent 16383.
  b.ss("F").u8(0x05).le(0, 6).u8(0x00).u8(0xC0).u8(0xFF).u8(0x3F);
  // On the wire the string is GBK-encoded under tag 0x06, and ReadString below hands back the
  // original text.
  b.ss("S").u8(0x06).ss(Gbk("行高"));
  b.ss("L").u8(0x0C).le(300, 4).raw(long_text);
  b.ss("E").u8(0x07).ss("pmCustom");
  b.ss("B0").u8(0x08);
  b.ss("B1").u8(0x09);
  // Set tag 0x0B, then each name as a short string, then an empty name (one zero byte) to end it.
  b.ss("Set").u8(0x0B).ss("sCols").ss("sRows").u8(0);
  b.ss("Bin").u8(0x0A).le(3, 4).raw(std::string("\x01\x00\xFF", 3));
  b.ss("Ref").u8(0x0D);
  b.ss("Cur").u8(0x10).le(12345, 8);
  // Collection tag 0x0E; each item opens with 0x01 and closes with 0, and a final 0 closes the
  // collection.
  b.ss("Items").u8(0x0E).u8(0x01).ss("Width").u8(0x02).u8(60).u8(0).u8(0x01).u8(0).u8(0);
  b.u8(0).u8(0);
  EXPECT_EQ(Hex(s.Bytes()), Hex(b.str()));

  // And the reader takes each value back.
  s.SetPosition(0);
  ComponentReader r(s);
  r.ReadSignature();
  ComponentHeader h = r.ReadHeader();
  EXPECT_EQ(h.class_name, "TProbe");
  EXPECT_EQ(h.name, "Probe1");
  EXPECT_EQ(r.ReadPropName(), "I8");
  EXPECT_EQ(r.ReadInteger(), -128);
  r.ReadPropName();
  EXPECT_EQ(r.ReadInteger(), 128);
  r.ReadPropName();
  EXPECT_EQ(r.ReadInt32(), -32769);
  r.ReadPropName();
  // The next ReadPropName still lands on "F", so the test relies on the failed read having
  // consumed the whole value.
  EXPECT_THROW(r.ReadInt32(), EReadError);  // 2^32 does not fit
  r.ReadPropName();
  EXPECT_EQ(r.ReadFloat(), 1.5);
  r.ReadPropName();
  EXPECT_EQ(r.ReadString(), "行高");
  r.ReadPropName();
  EXPECT_EQ(r.ReadString(), long_text);
  r.ReadPropName();
  EXPECT_EQ(r.ReadIdent(), "pmCustom");
  r.ReadPropName();
  EXPECT_FALSE(r.ReadBoolean());
  r.ReadPropName();
  EXPECT_TRUE(r.ReadBoolean());
  r.ReadPropName();
  EXPECT_EQ(r.ReadSet(), (std::vector<std::string>{"sCols", "sRows"}));
  r.ReadPropName();
  EXPECT_EQ(r.ReadBinary(), std::string("\x01\x00\xFF", 3));
  r.ReadPropName();
  // The nil tag 0x0D reads back as the identifier "nil".
  EXPECT_EQ(r.ReadIdent(), "nil");
  r.ReadPropName();
  EXPECT_EQ(r.ReadCurrency(), 12345);
  r.ReadPropName();
  r.SkipValue();  // the collection
  // After the collection only the end of Probe1's properties remains, then the end of its child
  // list.
  EXPECT_TRUE(r.EndOfList());
  r.ReadListEnd();
  r.ReadListEnd();
  EXPECT_EQ(s.Remaining(), 0);
}

// Zero, negative zero, the subnormals 5e-324 and 1e-310, and infinity must come back exactly with
// the same sign; NaN is only required to stay NaN.
TEST(ComponentStream, ExtendedRealsConvertBothWays) {
  for (double v : {0.0, -0.0, 1.0, -2.25, 1e300, 5e-324, 0.1, 1e-310,
                   std::numeric_limits<double>::infinity()}) {
    MemoryStream s;
    ComponentWriter(s).WriteFloat(v);
    s.SetPosition(0);
    const double back = ComponentReader(s).ReadFloat();
    EXPECT_EQ(back, v) << v;
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
  }
  MemoryStream nan;
  ComponentWriter(nan).WriteFloat(std::nan(""));
  nan.SetPosition(0);
  EXPECT_TRUE(std::isnan(ComponentReader(nan).ReadFloat()));
}

// ReadString takes the wide-string tag 0x12, whose count is in UTF-16 units (4 here), and does not
// raise on the lone surrogate; ReadFloat also takes Single, Date and integer tags.
TEST(ComponentStream, ReaderTakesOtherStringAndNumberForms) {
  Bytes b;
  // A WString with a surrogate pair (U+20000) and a lone surrogate.
  b.u8(0x12).le(4, 4).le(0x41, 2).le(0xD840, 2).le(0xDC00, 2).le(0xD800, 2);
  b.u8(0x0F).le(0x3FC00000, 4);                            // Single 1.5
  b.u8(0x11).raw(std::string("\0\0\0\0\0\0\xF8\x3F", 8));  // Date 1.5
  // A two-byte integer -2 read through ReadFloat yields -2.0.
  b.u8(0x03).le(-2, 2);
  MemoryStream s(b.str());
  ComponentReader r(s);
  EXPECT_EQ(r.ReadString(), "A\xF0\xA0\x80\x80\xEF\xBF\xBD");
  EXPECT_EQ(r.ReadFloat(), 1.5);
  EXPECT_EQ(r.ReadFloat(), 1.5);
  EXPECT_EQ(r.ReadFloat(), -2.0);
}

// Count 70000 exceeds 16 bits, so the round trip exercises the four-byte integer form.
TEST(ComponentStream, ComponentRoundTripsThroughItsProperties) {
  Probe out;
  out.SetName("Probe1");
  out.count = 70000;
  out.caption = "𠀀 GB18030 四字节";
  out.kind = "pkWide";
  out.flag = true;
  out.options = {"sRows"};
  out.data = std::string("\0\1\2", 3);
  MemoryStream s;
  WriteComponent(s, out, out);
  // The writing state must be cleared once WriteComponent returns.
  EXPECT_FALSE(out.HasState(ComponentState::kWriting));

  Probe in;
  in.SetName("Other");
  s.SetPosition(0);
  ReadComponent(s, in, in);
  EXPECT_EQ(in.Name(), "Other");  // reading into an instance keeps its name
  EXPECT_EQ(in.count, 70000);
  EXPECT_EQ(in.caption, out.caption);
  EXPECT_EQ(in.kind, "pkWide");
  EXPECT_TRUE(in.flag);
  EXPECT_EQ(in.options, out.options);
  EXPECT_EQ(in.data, out.data);
  EXPECT_EQ(in.loaded, 1);
  EXPECT_FALSE(in.HasState(ComponentState::kLoading));
  EXPECT_FALSE(in.HasState(ComponentState::kReading));
  EXPECT_EQ(s.Remaining(), 0);
  s.SetPosition(0);
  // PeekComponentClass reads the class name and then leaves the stream position where it was.
  EXPECT_EQ(PeekComponentClass(s), "TProbe");
  EXPECT_EQ(s.Position(), 0);
}

// Probe handles none of Tag, Left, Top, OnChange, Columns, Strings, Font.Size or Picture.Data, so
// each value of any type is skipped; Tag stays 0 and the child components are passed over.
TEST(ComponentStream, UnknownPropertiesEventsAndChildrenAreSkipped) {
  Bytes b;
  b.raw("TPF0").u8(0xF2).u8(0x02).u8(3).ss("TProbe").ss("Designed");  // prefix with a position
  b.ss("Tag").u8(0x03).le(1000, 2);
  b.ss("Left").u8(0x02).u8(8).ss("Top").u8(0x03).le(300, 2);
  b.ss("Count").u8(0x02).u8(7);
  b.ss("OnChange").u8(0x07).ss("FormChange");
  b.ss("Columns").u8(0x0E).u8(0x02).u8(0).u8(0x01).ss("Width").u8(0x02).u8(5).u8(0).u8(0);
  // A list (0x01) holding a string and an integer, closed by zero.
  b.ss("Strings").u8(0x01).u8(0x06).ss("a").u8(0x01).u8(0x02).u8(1).u8(0).u8(0);
  b.ss("Font.Size").u8(0x05).le(0, 10);
  b.ss("Picture.Data").u8(0x0A).le(2, 4).raw("zz");
  // The long-string form reaches ReadString for a handled property.
  b.ss("Caption").u8(0x0C).le(2, 4).raw("ok");
  b.u8(0);
  // A child with a grandchild.
  b.ss("TButton").ss("Button1").ss("Caption").u8(0x06).ss("Go").u8(0);
  b.ss("TImage").ss("Image1").u8(0).u8(0);
  b.u8(0);
  b.u8(0);
  MemoryStream s(b.str());
  Probe in;
  ReadComponent(s, in, in);
  EXPECT_EQ(in.count, 7);
  EXPECT_EQ(in.caption, "ok");
  EXPECT_EQ(in.Tag(), 0);
  EXPECT_EQ(in.loaded, 1);
  EXPECT_EQ(s.Remaining(), 0);
}

// Every truncated prefix must raise EReadError and clear the loading state, each hand-made case
// must raise it, and every single-byte flip must either read or raise only EReadError.
TEST(ComponentStream, DamagedStreamsRaiseTheFormatErrorAndNeverRunAway) {
  Probe out;
  out.count = -5;
  out.caption = "text";
  out.options = {"a", "b"};
  out.data = "payload";
  MemoryStream good;
  WriteComponent(good, out, out);
  const std::string bytes = good.Bytes();
  // Every prefix is short of something.
  for (size_t n = 0; n < bytes.size(); ++n) {
    MemoryStream s(bytes.substr(0, n));
    Probe in;
    EXPECT_THROW(ReadComponent(s, in, in), EReadError) << n;
    EXPECT_FALSE(in.HasState(ComponentState::kLoading)) << n;
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A valid signature and class with an empty component name, shared by the property-level cases
  // below.
  const std::string head = Bytes().raw("TPF0").ss("TProbe").ss("").str();
  const Case cases[] = {
      {"signature", Bytes().raw("TPF1").ss("TProbe").ss("").u8(0).u8(0).str()},
      {"empty class", Bytes().raw("TPF0").ss("").ss("").u8(0).u8(0).str()},
      {"binary length", Bytes().raw(head).ss("X").u8(0x0A).le(0x7FFFFFFF, 4).raw("ab").str()},
      {"negative length", Bytes().raw(head).ss("X").u8(0x0C).le(-1, 4).str()},
      {"wide count", Bytes().raw(head).ss("X").u8(0x12).le(0x40000000, 4).str()},
      {"unknown tag", Bytes().raw(head).ss("X").u8(0x14).u8(0).u8(0).str()},
      {"type mismatch", Bytes().raw(head).ss("Count").u8(0x06).ss("7").u8(0).u8(0).str()},
      {"deep lists", Bytes().raw(head).ss("X").raw(std::string(100, '\x01')).str()},
  };
  for (const Case& c : cases) {
    MemoryStream s(c.bytes);
    Probe in;
    EXPECT_THROW(ReadComponent(s, in, in), EReadError) << c.what;
  }
  // Every byte flipped: the reader either reads or raises its format error.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    MemoryStream s(flipped);
    Probe in;
    // Only EReadError is caught, so any other exception escaping fails the test.
    try {
      ReadComponent(s, in, in);
    } catch (const EReadError&) {
    }
  }
}

// A sibling resolves by its bare name, case-insensitively ("styler1"); from outside the owner it
// takes the "Owner.Name" form, and a registered unowned component goes by its own name.
TEST(ComponentStream, ReferencesResolveBySiblingThenGlobalName) {
  Component form;
  form.SetName("Form1");
  RegisterGlobalComponent(&form);
  auto* styler = new Component(&form);
  styler->SetName("Styler1");
  auto* probe = new Probe(&form);
  Component loose;
  loose.SetName("Loose");
  RegisterGlobalComponent(&loose);

  EXPECT_EQ(ComponentReference(probe, styler), "Styler1");
  EXPECT_EQ(ResolveComponentReference(probe, "styler1"), styler);
  Probe outsider;
  EXPECT_EQ(ComponentReference(&outsider, styler), "Form1.Styler1");
  EXPECT_EQ(ResolveComponentReference(&outsider, "Form1.Styler1"), styler);
  EXPECT_EQ(ComponentReference(&outsider, &loose), "Loose");
  EXPECT_EQ(ResolveComponentReference(&outsider, "Loose"), &loose);
  // An outsider cannot reach a sibling by its bare name, and an unknown owner name gives null.
  EXPECT_EQ(ResolveComponentReference(&outsider, "Styler1"), nullptr);
  EXPECT_EQ(ResolveComponentReference(&outsider, "Nobody.Styler1"), nullptr);
  UnregisterGlobalComponent(&loose);
  EXPECT_EQ(ResolveComponentReference(&outsider, "Loose"), nullptr);
  // Both registrations are removed before the stream part; the copy shares the form as owner, so
  // Link resolves as a sibling.
  UnregisterGlobalComponent(&form);

  // Through a stream.
  probe->link = styler;
  MemoryStream s;
  WriteComponent(s, *probe, *probe);
  auto* copy = new Probe(&form);
  s.SetPosition(0);
  ReadComponent(s, *copy, *copy);
  EXPECT_EQ(copy->link, styler);
}

}  // namespace
}  // namespace zqbase
