// The binary component stream that sheet files and the sheet clipboard format
// use, over outside bytes: the whole stream read into a component whose
// properties take every value type (an unknown one is skipped), a defined
// binary property, then the stream passed over as a whole, and its class
// peeked. Input: the stream.
//
// The reader may refuse what it is given only with the class library's own
// errors; anything else is a finding.
#include <cstdint>
#include <string>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/compstream.h"
#include "zqbase/exceptions.h"
#include "zqbase/stream.h"

namespace {

class Target : public zqbase::Component, public zqbase::StreamedComponent {
 public:
  using Component::Component;

  void WriteProperties(zqbase::ComponentWriter&) override {}
  bool ReadProperty(const std::string& name, zqbase::ComponentReader& r) override {
    if (name == "Count") {
      count_ = r.ReadInt32();
    } else if (name == "Wide") {
      wide_ = r.ReadInteger();
    } else if (name == "Ratio") {
      ratio_ = r.ReadFloat();
    } else if (name == "Price") {
      price_ = r.ReadCurrency();
    } else if (name == "Caption") {
      caption_ = r.ReadString();
    } else if (name == "Kind") {
      kind_ = r.ReadIdent();
    } else if (name == "Flag") {
      flag_ = r.ReadBoolean();
    } else if (name == "Options") {
      options_ = r.ReadSet();
    } else if (name == "Blob") {
      blob_ = r.ReadBinary();
    } else if (name == "Link") {
      zqbase::ResolveComponentReference(this, r.ReadIdent());
    } else {
      return false;
    }
    return true;
  }
  void DefineProperties(zqbase::Filer& filer) override {
    filer.DefineBinaryProperty(
        "Data", [this](zqbase::Stream& s, int64_t n) { data_ = s.ReadBytes(n); },
        [this](zqbase::Stream& s) { s.WriteBytes(data_); }, !data_.empty());
  }

 private:
  int32_t count_ = 0;
  int64_t wide_ = 0;
  double ratio_ = 0;
  int64_t price_ = 0;
  std::string caption_;
  std::string kind_;
  bool flag_ = false;
  std::vector<std::string> options_;
  std::string blob_;
  std::string data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    zqbase::MemoryStream in(bytes);
    zqbase::PeekComponentClass(in);
  } catch (const zqbase::Exception&) {
  }
  try {
    zqbase::MemoryStream in(bytes);
    Target target;
    zqbase::ReadComponent(in, target, target);
  } catch (const zqbase::Exception&) {
  }
  try {
    zqbase::MemoryStream in(bytes);
    zqbase::ComponentReader reader(in);
    reader.ReadSignature();
    reader.SkipComponent();
  } catch (const zqbase::Exception&) {
  }
  return 0;
}
