// The spreadsheet set's one process-wide registry: cell value classes and
// their stream ids, the in-cell editors and display formats of each class,
// formula functions and identifiers, the live sheets, the grid that has the
// focus, and the printer's page metrics that pagination and preview use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/graphics.h"
#include "zqbase/stream.h"
#include "zqbase/text.h"
#include "zqbase/variant.h"
#include "zqengine/errors.h"

namespace zqengine {

// A class reference: a cell value class or an in-cell editor class.
using TZQClass = const zqbase::ClassInfo*;

// What the manager needs of a sheet. The sheet implements it and adds
// itself to the manager while it lives.
class ZQSheetHooks {
 public:
  virtual ~ZQSheetHooks() = default;
  // Calls the sheet's OnFunction handler; false when none is assigned.
  virtual bool FireOnFunction(const std::string& name, const std::vector<zqbase::Variant>& params,
                              zqbase::Variant& result) = 0;
  virtual void DoFunction(const std::string& name, const std::vector<zqbase::Variant>& params,
                          zqbase::Variant& result) = 0;
  // Calls the sheet's OnVariable handler; false when none is assigned.
  virtual bool FireOnVariable(const std::string& name, zqbase::Variant& result) = 0;
  virtual void DoVariable(const std::string& name, zqbase::Variant& result) = 0;
  // The printer metrics changed: recompute the print rectangle, tell users.
  virtual void PrinterMetricsChanged() = 0;
};

// A formula function: (sheet or null, the evaluated arguments, result).
using TZQFunctionProc = std::function<void(
    ZQSheetHooks* sheet, const std::vector<zqbase::Variant>& params, zqbase::Variant& result)>;
// A formula identifier: (sheet or null, result).
using TZQIdentifierProc = std::function<void(ZQSheetHooks* sheet, zqbase::Variant& result)>;

class TZQManager {
 public:
  TZQManager();
  ~TZQManager();
  TZQManager(const TZQManager&) = delete;
  TZQManager& operator=(const TZQManager&) = delete;

  // Cell classes, in registration order. Registering a class again returns
  // its first position.
  int RegisterCellClass(TZQClass cell_class);
  void RegisterCellClasses(const std::vector<TZQClass>& classes);
  // Registers each class and appends each editor not yet in its list.
  void RegisterEditors(const std::vector<TZQClass>& classes, const std::vector<TZQClass>& editors);
  int CellClassCount() const { return static_cast<int>(cell_classes_.size()); }
  // Raises EListError for an index outside the list.
  TZQClass CellClass(int index) const;
  // The sum of the bytes of the class name; 0 for no class.
  static int32_t ClassId(TZQClass cell_class);
  // The first registered class with that id, or null.
  TZQClass ClassById(int32_t id) const;
  int EditorCount(TZQClass cell_class) const;
  // Null when the class is not registered or index is outside its list.
  TZQClass Editor(TZQClass cell_class, int index) const;
  // The class's display formats, or null when the class is not registered.
  zqbase::StringList* Formats(TZQClass cell_class) const;

  // The grid that has the focus, when it is a grid ("TZQGrid" or a
  // descendant); the grid sets and clears it.
  zqbase::Component* ActiveGrid() const;
  void SetActiveGrid(zqbase::Component* grid) { active_grid_ = grid; }

  // Live sheets (not owned).
  void AddSheet(ZQSheetHooks* sheet);
  void RemoveSheet(ZQSheetHooks* sheet);
  int SheetCount() const { return static_cast<int>(sheets_.size()); }

  // Adds the upper-case name; a name already present raises the string
  // list's duplicate error.
  void RegisterFunction(const std::string& name, TZQFunctionProc procedure);
  // The registered function, else (with a sheet) the sheet's OnFunction and
  // DoFunction; true when one of them gave a result.
  bool CallFunction(ZQSheetHooks* sheet, const std::string& name,
                    const std::vector<zqbase::Variant>& params, zqbase::Variant& result) const;
  // The same with the identifier table (which this set leaves empty), the
  // sheet's OnVariable and DoVariable.
  bool GetIdentifier(ZQSheetHooks* sheet, const std::string& name, zqbase::Variant& result) const;

  // Reads the printer's resolution and page through the printer port (no
  // printer, or one reporting no resolution: 600 x 600 dpi and a page of
  // 4676 x 6744), converts the page to screen pixels and tells every sheet.
  void UpdatePrinterMetrics();
  // (0, 0, width, height) of the printable page in screen pixels.
  zqbase::Rect PageRect() const { return page_; }
  int32_t PrinterPixelsPerInchX() const { return printer_ppi_x_; }
  int32_t PrinterPixelsPerInchY() const { return printer_ppi_y_; }

  // Stream helpers of every reader and writer of the set (little-endian).
  static int32_t ReadInt32(zqbase::Stream& stream) { return stream.ReadI32(); }
  static void WriteInt32(zqbase::Stream& stream, int32_t value) { stream.WriteI32(value); }
  static double ReadDouble(zqbase::Stream& stream) { return stream.ReadDouble(); }
  static void WriteDouble(zqbase::Stream& stream, double value) { stream.WriteDouble(value); }
  // A 32-bit byte count, then the text in the stream code page; a count of
  // 0 or less is the empty string; a count beyond the remaining bytes
  // raises EZQGridError "Unknown ZQGrid stream format!".
  static std::string ReadString(zqbase::Stream& stream);
  static void WriteString(zqbase::Stream& stream, const std::string& text);

 private:
  int IndexOfClass(TZQClass cell_class) const;
  void RegisterBuiltInFunctions();

  zqbase::Rect page_;
  int32_t printer_ppi_x_ = 0;
  int32_t printer_ppi_y_ = 0;
  std::vector<ZQSheetHooks*> sheets_;
  std::vector<TZQClass> cell_classes_;
  std::vector<std::vector<TZQClass>> editors_;
  std::vector<std::unique_ptr<zqbase::StringList>> formats_;
  zqbase::Component* active_grid_ = nullptr;
  zqbase::StringList identifiers_;
  zqbase::StringList functions_;
};

// The manager, created on first use. After FreeManager it raises
// EZQGridError "ZQManager has been already destroyed!".
TZQManager& GetManager();
// The manager when it lives, else null (for destructors that run late).
TZQManager* ManagerIfAlive();
// Destroys the manager at the end of the program; it is not created again.
void FreeManager();
// Returns the manager to "not created yet", so tests can start afresh.
void ResetManagerForTesting();

}  // namespace zqengine
