// What the Windows tests read through MSAA with: a BSTR taken into a
// string (and freed), and the VARIANT that names a child by its id.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

namespace kittest {

inline std::wstring Take(BSTR b) {
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return s;
}

inline VARIANT Id(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

} // namespace kittest
