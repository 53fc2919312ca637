// The process-wide registry: its lifecycle, cell classes and their ids,
// editors and display formats, function and identifier tables with their
// fallbacks, the built-in functions, printer metrics and stream helpers.
#include "zqengine/manager.h"

#include <algorithm>

#include "zqbase/exceptions.h"
#include "zqbase/ports.h"

using zqbase::Variant;

namespace zqengine {

namespace {

// kDestroyed is final for GetManager; only ResetManagerForTesting returns the singleton to
// kNotCreated.
enum class ManagerState { kNotCreated, kAlive, kDestroyed };

struct Singleton {
  ManagerState state = ManagerState::kNotCreated;
  TZQManager* manager = nullptr;
};

Singleton& TheSingleton() {
  static Singleton singleton;
  return singleton;
}

// The page of the fixed metrics used when there is no printer.
constexpr int32_t kFallbackDpi = 600;
// Page size in printer dots at kFallbackDpi; UpdatePrinterMetrics scales it to screen pixels.
constexpr int32_t kFallbackPageWidth = 4676;
constexpr int32_t kFallbackPageHeight = 6744;

// Yields an empty Variant when no argument is given, so the built-ins below never index an empty
// vector.
const Variant& FirstArgument(const std::vector<Variant>& params) {
  static const Variant empty;
  return params.empty() ? empty : params.front();
}

}  // namespace

// Both tables are sorted and configured to treat a duplicate name as an error. Registering the
// same function twice therefore fails inside the list.
TZQManager::TZQManager() {
  for (zqbase::StringList* table : {&identifiers_, &functions_}) {
    table->SetSorted(true);
    table->SetDuplicates(zqbase::Duplicates::kError);
  }
  RegisterBuiltInFunctions();
  UpdatePrinterMetrics();
}

// Only the instance held by the singleton marks it destroyed; a separately constructed manager
// leaves the singleton untouched.
TZQManager::~TZQManager() {
  Singleton& s = TheSingleton();
  if (s.manager == this) {
    s.manager = nullptr;
    s.state = ManagerState::kDestroyed;
  }
}

void TZQManager::RegisterBuiltInFunctions() {
  RegisterFunction("String", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant(FirstArgument(p).AsString());
  });
  RegisterFunction("Integer", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant(FirstArgument(p).AsInteger());
  });
  RegisterFunction("Boolean", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant(FirstArgument(p).AsBoolean());
  });
  RegisterFunction("Currency", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant(FirstArgument(p).AsCurrency());
  });
  RegisterFunction("DateTime", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant::Date(FirstArgument(p).AsDouble());
  });
  RegisterFunction("Double", [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
    r = Variant(FirstArgument(p).AsDouble());
  });
}

int TZQManager::IndexOfClass(TZQClass cell_class) const {
  auto it = std::find(cell_classes_.begin(), cell_classes_.end(), cell_class);
  return it == cell_classes_.end() ? -1 : static_cast<int>(it - cell_classes_.begin());
}

// Idempotent: a class already present returns its old index. editors_ and formats_ grow in step,
// so all three vectors share indices.
int TZQManager::RegisterCellClass(TZQClass cell_class) {
  int index = IndexOfClass(cell_class);
  if (index >= 0) return index;
  cell_classes_.push_back(cell_class);
  editors_.emplace_back();
  formats_.push_back(std::make_unique<zqbase::StringList>());
  return static_cast<int>(cell_classes_.size()) - 1;
}

void TZQManager::RegisterCellClasses(const std::vector<TZQClass>& classes) {
  for (TZQClass c : classes) RegisterCellClass(c);
}

// Each class is registered if needed. Editors are appended in order, skipping ones already listed
// for that class.
void TZQManager::RegisterEditors(const std::vector<TZQClass>& classes,
                                 const std::vector<TZQClass>& editors) {
  for (TZQClass c : classes) {
    auto& list = editors_[RegisterCellClass(c)];
    for (TZQClass editor : editors) {
      if (std::find(list.begin(), list.end(), editor) == list.end()) list.push_back(editor);
    }
  }
}

TZQClass TZQManager::CellClass(int index) const {
  if (index < 0 || index >= CellClassCount()) {
    throw zqbase::EListError(zqbase::Format(zqbase::messages::kListIndexError, {int64_t{index}}));
  }
  return cell_classes_[index];
}

// The id is the byte sum of the class name; for example, "TA" gives 84+65=149. Names with equal
// sums share an id, and ClassById returns the first registered match.
int32_t TZQManager::ClassId(TZQClass cell_class) {
  if (cell_class == nullptr) return 0;
  int32_t id = 0;
  for (char ch : cell_class->name) id += static_cast<unsigned char>(ch);
  return id;
}

TZQClass TZQManager::ClassById(int32_t id) const {
  if (id == 0) return nullptr;
  for (TZQClass c : cell_classes_) {
    if (ClassId(c) == id) return c;
  }
  return nullptr;
}

int TZQManager::EditorCount(TZQClass cell_class) const {
  int index = IndexOfClass(cell_class);
  return index < 0 ? 0 : static_cast<int>(editors_[index].size());
}

TZQClass TZQManager::Editor(TZQClass cell_class, int index) const {
  int c = IndexOfClass(cell_class);
  if (c < 0 || index < 0 || index >= static_cast<int>(editors_[c].size())) return nullptr;
  return editors_[c][index];
}

zqbase::StringList* TZQManager::Formats(TZQClass cell_class) const {
  int index = IndexOfClass(cell_class);
  return index < 0 ? nullptr : formats_[index].get();
}

// Returns the active grid only when its class, or one of its parent classes, is named "TZQGrid".
zqbase::Component* TZQManager::ActiveGrid() const {
  if (active_grid_ == nullptr) return nullptr;
  for (const zqbase::ClassInfo* c = &active_grid_->ClassType(); c != nullptr; c = c->parent) {
    if (c->name == "TZQGrid") return active_grid_;
  }
  return nullptr;
}

void TZQManager::AddSheet(ZQSheetHooks* sheet) {
  if (std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end()) sheets_.push_back(sheet);
}

void TZQManager::RemoveSheet(ZQSheetHooks* sheet) {
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
}

// Names are stored upper-cased, so "string" and "String" are the same entry.
void TZQManager::RegisterFunction(const std::string& name, TZQFunctionProc procedure) {
  functions_.Add(zqbase::UpperCase(name), std::move(procedure));
}

// A registered function wins and reports true whatever it stores. Otherwise a null sheet returns
// false with result untouched. With a sheet, result is nulled first, then the OnFunction event and
// then DoFunction may fill it; true means some handler produced a non-null value.
bool TZQManager::CallFunction(ZQSheetHooks* sheet, const std::string& name,
                              const std::vector<Variant>& params, Variant& result) const {
  int index = functions_.IndexOf(name);
  if (index >= 0) {
    std::any_cast<const TZQFunctionProc&>(functions_.Objects(index))(sheet, params, result);
    return true;
  }
  if (sheet == nullptr) return false;
  result = Variant::Null();
  sheet->FireOnFunction(name, params, result);
  if (result.IsNull()) sheet->DoFunction(name, params, result);
  return !result.IsNull();
}

// Same lookup order as CallFunction: the registered identifier first, then the sheet's OnVariable
// event, then DoVariable.
bool TZQManager::GetIdentifier(ZQSheetHooks* sheet, const std::string& name,
                               Variant& result) const {
  int index = identifiers_.IndexOf(name);
  if (index >= 0) {
    std::any_cast<const TZQIdentifierProc&>(identifiers_.Objects(index))(sheet, result);
    return true;
  }
  if (sheet == nullptr) return false;
  result = Variant::Null();
  sheet->FireOnVariable(name, result);
  if (result.IsNull()) sheet->DoVariable(name, result);
  return !result.IsNull();
}

// Page size is converted from printer dots to screen pixels. With the fixed metrics and a 96 ppi
// screen, the page is 96*4676/600 = 748 by 96*6744/600 = 1079. The int64 screen value keeps the
// products from overflowing.
void TZQManager::UpdatePrinterMetrics() {
  zqbase::Ports& ports = zqbase::CurrentPorts();
  int32_t dpi_x = kFallbackDpi, dpi_y = kFallbackDpi;
  int32_t width = kFallbackPageWidth, height = kFallbackPageHeight;
  if (ports.printer->PrinterCount() > 0) {
    zqbase::PrinterMetrics m = ports.printer->Metrics();
    // A printer that reports no resolution would divide by zero below: keep
    // the fixed metrics for it.
    if (m.dpi_x > 0 && m.dpi_y > 0) {
      dpi_x = m.dpi_x;
      dpi_y = m.dpi_y;
      width = m.page_width;
      height = m.page_height;
    }
  }
  const int64_t screen = ports.screen->PixelsPerInch();
  printer_ppi_x_ = dpi_x;
  printer_ppi_y_ = dpi_y;
  page_ = zqbase::Rect{0, 0, static_cast<int32_t>(screen * width / dpi_x),
                       static_cast<int32_t>(screen * height / dpi_y)};
  std::vector<ZQSheetHooks*> sheets = sheets_;  // a sheet may leave while told
  for (ZQSheetHooks* sheet : sheets) sheet->PrinterMetricsChanged();
}

// Reads an int32 byte count followed by code-page bytes. A count of zero or less yields "". A
// count beyond the remaining bytes raises kUnknownStreamFormat before any read.
std::string TZQManager::ReadString(zqbase::Stream& stream) {
  int32_t n = stream.ReadI32();
  if (n <= 0) return "";
  if (n > stream.Remaining()) throw EZQGridError(std::string(messages::kUnknownStreamFormat));
  return zqbase::FromCodePage(stream.ReadBytes(n));
}

// The length written is the byte count after code-page conversion, which is what ReadString
// expects.
void TZQManager::WriteString(zqbase::Stream& stream, const std::string& text) {
  std::string bytes = zqbase::ToCodePage(text);
  stream.WriteI32(static_cast<int32_t>(bytes.size()));
  stream.WriteBytes(bytes);
}

// Creates the manager lazily on first use. After FreeManager, every call throws kManagerDestroyed.
TZQManager& GetManager() {
  Singleton& s = TheSingleton();
  switch (s.state) {
    case ManagerState::kNotCreated:
      s.manager = new TZQManager();
      s.state = ManagerState::kAlive;
      break;
    case ManagerState::kDestroyed:
      throw EZQGridError(std::string(messages::kManagerDestroyed));
    case ManagerState::kAlive:
      break;
  }
  return *s.manager;
}

// Never creates a manager; returns null both before the first GetManager and after freeing.
TZQManager* ManagerIfAlive() { return TheSingleton().manager; }

void FreeManager() {
  Singleton& s = TheSingleton();
  delete s.manager;  // its destructor records the destroyed state
  s.manager = nullptr;
  s.state = ManagerState::kDestroyed;
}

void ResetManagerForTesting() {
  Singleton& s = TheSingleton();
  // The destructor sets kDestroyed, so the state must be reassigned afterwards for a fresh manager
  // to be created.
  delete s.manager;
  s.manager = nullptr;
  s.state = ManagerState::kNotCreated;
}

}  // namespace zqengine
