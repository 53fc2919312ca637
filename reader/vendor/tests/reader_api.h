// The 13 exports of a built reader library, reached the way a host reaches
// them: dlopen of the file and dlsym of each name.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// Owns one dlopen handle, which the destructor closes. Because copies are forbidden, no handle is
// closed twice.
struct ReaderApi {
  explicit ReaderApi(const std::string& path)
      : library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    // The loader's own text becomes the exception message, so a failed test shows why the file did
    // not load.
    if (!library) throw std::runtime_error(dlerror());
    // Find throws at the first missing name, so in a constructed object every slot is non-null.
    Find(connect, "PLX_ConnectMF280");
    Find(close, "PLX_CloseMF280");
    Find(login, "PLX_Login_With_UserKey");
    Find(read_block, "PLX_ReadBlock");
    Find(write_block, "PLX_WriteBlock");
    Find(read_series_no, "MF_ReadSeriesNo");
    Find(request_card_exist, "PLX_RequestCardExist");
    Find(sleep_card, "PLX_SleepCard");
    Find(buzzer, "PLX_ControlBuzzer");
    Find(get_dll_version, "PLX_GetDllVersion");
    Find(get_last_err, "PLX_GetLastErr");
    Find(get_mf_last_err, "GetMFLastErr");
    Find(set_last_err_msg, "SetLastErrMsg");
  }
  ~ReaderApi() { dlclose(library); }
  ReaderApi(const ReaderApi&) = delete;
  ReaderApi& operator=(const ReaderApi&) = delete;

  // The last error as code and text.
  std::pair<int, std::string> LastError() const {
    // These preset values must be overwritten by get_last_err. A code of 12345 or the text marker
    // in a result shows the export wrote nothing.
    int code = 12345;
    char text[1024] = "marker";
    get_last_err(&code, text);
    return {code, text};
  }

  void* library;
  int (*connect)(int, int);
  int (*close)();
  int (*login)(int, const unsigned char*, int);
  int (*read_block)(int, int, unsigned char*);
  int (*write_block)(int, int, unsigned char*);
  int (*read_series_no)(uint32_t*);
  int (*request_card_exist)(uint32_t*, unsigned char*);
  int (*sleep_card)();
  int (*buzzer)();
  int (*get_dll_version)(char*, char*);
  int (*get_last_err)(int*, char*);
  int (*get_mf_last_err)();
  // Formats like printf: the tests pass a format and its arguments, and the stored text is the
  // formatted result.
  void (*set_last_err_msg)(int, const char*, ...);

 private:
  // Casts the dlsym result to the slot's own function-pointer type, so each export is called with
  // the shape declared for it.
  template <typename Function>
  void Find(Function*& slot, const char* name) {
    slot = reinterpret_cast<Function*>(dlsym(library, name));
    if (!slot) throw std::runtime_error(std::string("missing export ") + name);
  }
};
