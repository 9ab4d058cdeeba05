// The reference count of a COM object of ours that implements `Interfaces`:
// it is made with one reference, and deleted with the last.
#pragma once

#include <windows.h>

namespace win32 {

template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    ComObject() = default;
    virtual ~ComObject() = default;

  private:
    ULONG refs_ = 1;
};

}  // namespace win32
